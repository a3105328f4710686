// SPDX-License-Identifier: MIT
/* qodx4471.h: everything a host of the qodx4471 module sees, in one place.
 *
 * The module is a 64-bit x86-64 library (qodx4471.dll on Windows, qodx4471.so on Linux)
 * with two exports, mcn_main and vxvercn1. This header gives the host context the module
 * follows, the record it hands to the host's call-out entry, the identification records it
 * answers with, the types and ordinals of both exports and the exception codes it raises.
 * All layouts are little-endian with 8-byte addresses; every offset and size is checked
 * below, so a compiler that lays a structure out differently stops at the header.
 *
 * Plain C11, also valid C++11 or later. Included from preprocessed assembly (__ASSEMBLER__
 * defined) it gives only the numeric macros.
 */
#ifndef QODX4471_H
#define QODX4471_H

/* QODX4471_VERSION_MAJOR, QODX4471_VERSION_MINOR and QODX4471_VERSION_STRING. */
#include "qodx4471_version.h"

/* The host context and what it leads to. The host lays these out and owns them; the module
 * reads the context through the address it received in mcn_main, follows these offsets and
 * no others, and tests none of the addresses beyond refusing a null one. */
#define MCN_CONTEXT_INTERFACE_OFFSET 0x000     /* context -> host_interface */
#define MCN_CONTEXT_FLAGS_OFFSET 0x008         /* context -> host_flags */
#define MCN_INTERFACE_ENTRY_TABLE_OFFSET 0x008 /* host_interface -> host_entry_table */
#define MCN_ENTRY_TABLE_CALLOUT_OFFSET 0x010   /* third slot: host_callout_entry */
#define MCN_FLAGS_CALLOUT_BYTE 1               /* callout_flag within host_flags */
#define MCN_CALLOUT_FLAG_SET 1                 /* what the module stores there */

/* The fixed values the call-out entry receives beside the record: in r10 and r11 on
 * x86-64, in x9 and x10 on AArch64. */
#define MCN_CALLOUT_FIRST_VALUE 1  /* r10; AArch64: x9 */
#define MCN_CALLOUT_SECOND_VALUE 2 /* r11; AArch64: x10 */

/* The exports, by name and ordinal. */
#define MCN_MAIN_NAME "mcn_main"
#define MCN_MAIN_ORDINAL 1
#define MCN_VXVERCN1_NAME "vxvercn1"
#define MCN_VXVERCN1_ORDINAL 2

/* What the Windows module imports, blank-separated LIBRARY!FUNCTION entries: nothing but the
 * exception raise. */
#define MCN_ALLOWED_IMPORTS "KERNEL32.DLL!RaiseException"

/* MCN_EXC_FLT_DIVIDE_BY_ZERO, MCN_EXC_FLT_OVERFLOW, MCN_EXC_FLT_UNDERFLOW and
 * MCN_EXC_POWER_DOMAIN: the exception codes the module raises. */
#include "qodx4471_exceptions.h"

/* math_exception_record.type: what went wrong. */
#define MCN_DOMAIN 1    /* argument outside the function's domain */
#define MCN_SING 2      /* pole */
#define MCN_OVERFLOW 3  /* result too large */
#define MCN_UNDERFLOW 4 /* result too small */
#define MCN_TLOSS 5     /* total loss of significance */

/* Sizes of the records. */
#define MCN_MATH_EXCEPTION_RECORD_SIZE 40
#define MCN_IMAGE_INFORMATION_SIZE 128
#define MCN_VERSION_RECORD_SIZE 208
#define MCN_MODULE_RECORD_SIZE 48

/* The fixed contents of the identification records; the build-dependent fields (release
 * texts, dates, build codes, platform code, legal notice) vary with the build. */
#define MCN_IMAGE_MARKER "QEL_Image_Information="
#define MCN_IMAGE_MAGIC 0xB0BDEBED
#define MCN_IMAGE_COUNT 8
#define MCN_IMAGE_FIELD_68 "001"
#define MCN_VERSION_VXSFORCE "vxsforce"
#define MCN_VERSION_BILTINS "biltins"
#define MCN_VERSION_WORD "version"
#define MCN_VERSION_SEPARATOR "::"
#define MCN_VERSION_HOTFIX_KEY "QEL_VERSION_HOTFIX_NUMBER="
#define MCN_VERSION_DESCRIPTION_KEY "VERCON_IMAGE_DESCRIPTION="
#define MCN_VERSION_KEYED_TEXT_LENGTH 65 /* key and blanks, without the NUL */
/* The lengths of the version record's fixed-width texts, without the NUL. */
#define MCN_VERSION_RELEASE_ID_LENGTH 18      /* release_id */
#define MCN_VERSION_BUILD_STREAM_LENGTH 14    /* build_stream */
#define MCN_VERSION_BUILD_CODE_LENGTH 8       /* build_code */
#define MCN_VERSION_BUILD_CODE_LONG_LENGTH 19 /* build_code_long */
#define MCN_VERSION_PLATFORM_CODE_LENGTH 5    /* platform_code */
#define MCN_VERSION_BUILD_TIME_TEXT_LENGTH 28 /* build_time_text */
#define MCN_MODULE_NAME "qodx4471"
#define MCN_MODULE_U16_00 0
#define MCN_MODULE_U16_02 0xFFFF
#define MCN_MODULE_U32_04 0x400
#define MCN_MODULE_U32_08 0x400
#define MCN_MODULE_U32_20 1
#define MCN_MODULE_U32_24 0x25D3
#define MCN_MODULE_U32_28 0x9586BF
#define MCN_MODULE_U32_2C 0xF

#ifndef __ASSEMBLER__

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MCN_STATIC_ASSERT(condition, what) static_assert(condition, what)
extern "C" {
#else
#define MCN_STATIC_ASSERT(condition, what) _Static_assert(condition, what)
#endif

MCN_STATIC_ASSERT(sizeof(void*) == 8, "the module's layouts hold 8-byte addresses");

/* ---- The record a call-out hands to the host ---- */

/* Filled by the module's math error support for a double-precision error. It lives in the
 * module's stack frame for the duration of the call-out only: the host must not keep its
 * address. The host may overwrite retval to change the reporting function's result. */
typedef struct math_exception_record {
  int32_t type;     /* +0x00 MCN_DOMAIN ... MCN_TLOSS */
  const char* name; /* +0x08 the reporting function ("log", ...), static text of the module */
  double arg1;      /* +0x10 the first argument */
  double arg2;      /* +0x18 the second argument; equals arg1 for one-argument functions */
  double retval;    /* +0x20 the substitute result on entry; the host may overwrite it */
} math_exception_record;

MCN_STATIC_ASSERT(offsetof(math_exception_record, type) == 0x00, "record type at +0x00");
MCN_STATIC_ASSERT(offsetof(math_exception_record, name) == 0x08, "record name at +0x08");
MCN_STATIC_ASSERT(offsetof(math_exception_record, arg1) == 0x10, "record arg1 at +0x10");
MCN_STATIC_ASSERT(offsetof(math_exception_record, arg2) == 0x18, "record arg2 at +0x18");
MCN_STATIC_ASSERT(offsetof(math_exception_record, retval) == 0x20, "record retval at +0x20");
MCN_STATIC_ASSERT(sizeof(math_exception_record) == 40, "record of 40 bytes");
MCN_STATIC_ASSERT(sizeof(math_exception_record) == MCN_MATH_EXCEPTION_RECORD_SIZE,
                  "record size macro");

/* ---- The host context ---- */

/* The call-out entry. It is reached by a tail jump from the module's thunk, so it runs as
 * if the module's math error support had called it directly: the address of the record
 * arrives as the first argument (rcx on Windows, rdi on Linux, x0 on AArch64), every other
 * argument register and the stack are as that caller left them, and the fixed values
 * MCN_CALLOUT_FIRST_VALUE (1) in r10 and MCN_CALLOUT_SECOND_VALUE (2) in r11 arrive beside
 * them; a host that wants those writes the entry in assembly. On AArch64 the link register
 * holds the caller's return address, the values arrive in x9 and x10 (temporaries that
 * carry no argument and that no linker veneer or PLT stub between a branch and its target
 * may use, unlike x16 and x17), and the jump is "br x16", the register form that an entry
 * starting with a BTI landing pad ("bti c") accepts. What the entry returns goes
 * straight back to the caller, which ignores it; the record's retval is the only way back.
 * Before the jump the module sets callout_flag to 1. Before a handshake, or with a null
 * address anywhere on either path, nothing is touched and the call-out returns 0. */
typedef int host_callout_entry_fn(math_exception_record* record);

/* The other slots of the entry table belong to the host; the module never reads them. */
typedef void host_entry_fn(void);

typedef struct host_entry_table {
  host_entry_fn* host_entry_0;               /* +0x000 the host's own */
  host_entry_fn* host_entry_1;               /* +0x008 the host's own */
  host_callout_entry_fn* host_callout_entry; /* +0x010 receives math error call-outs */
} host_entry_table;

typedef struct host_interface {
  void* host_data;                                 /* +0x000 the host's own */
  const struct host_entry_table* host_entry_table; /* +0x008 */
} host_interface;

/* At least these two bytes. callout_flag is the only host memory the module ever writes:
 * a plain one-byte store of 1 before every call-out, never read and never cleared. */
typedef struct host_flags {
  uint8_t host_byte_0;  /* +0 the host's own */
  uint8_t callout_flag; /* +1 */
} host_flags;

/* The context whose address the host passes to mcn_main. The host may make it larger; the
 * module uses these two fields only, and reads them afresh at every call-out. */
typedef struct mcn_host_context {
  const struct host_interface* host_interface; /* +0x000 */
  struct host_flags* host_flags;               /* +0x008 */
} mcn_host_context;

MCN_STATIC_ASSERT(offsetof(mcn_host_context, host_interface) == 0x000, "context +0x000");
MCN_STATIC_ASSERT(offsetof(mcn_host_context, host_flags) == 0x008, "context +0x008");
MCN_STATIC_ASSERT(offsetof(host_interface, host_entry_table) == 0x008, "interface +0x008");
MCN_STATIC_ASSERT(offsetof(host_entry_table, host_callout_entry) == 0x010, "third slot");
MCN_STATIC_ASSERT(offsetof(host_flags, callout_flag) == 1, "callout_flag is byte 1");
MCN_STATIC_ASSERT(offsetof(mcn_host_context, host_interface) == MCN_CONTEXT_INTERFACE_OFFSET,
                  "context interface macro");
MCN_STATIC_ASSERT(offsetof(mcn_host_context, host_flags) == MCN_CONTEXT_FLAGS_OFFSET,
                  "context flags macro");
MCN_STATIC_ASSERT(offsetof(host_interface, host_entry_table) == MCN_INTERFACE_ENTRY_TABLE_OFFSET,
                  "interface entry table macro");
MCN_STATIC_ASSERT(offsetof(host_entry_table, host_callout_entry) == MCN_ENTRY_TABLE_CALLOUT_OFFSET,
                  "entry table call-out macro");
MCN_STATIC_ASSERT(offsetof(host_flags, callout_flag) == MCN_FLAGS_CALLOUT_BYTE,
                  "callout_flag macro");

/* ---- The identification records ---- */

/* Texts are NUL-terminated ASCII in the module's static data; every address points into
 * the loaded module and stays valid while it is loaded. The records are never written. */

/* The module's version accessor, reached through module_record.module_version: returns
 * its version text, one digit, a point and two digits ("4.71"), the same address always. */
typedef const char* module_version_fn(void);

typedef struct module_record {
  uint16_t u16_00;                   /* +0x00 MCN_MODULE_U16_00 */
  uint16_t u16_02;                   /* +0x02 MCN_MODULE_U16_02 */
  uint32_t u32_04;                   /* +0x04 MCN_MODULE_U32_04 */
  uint32_t u32_08;                   /* +0x08 MCN_MODULE_U32_08 */
  char name[12];                     /* +0x0C MCN_MODULE_NAME, NUL-filled */
  module_version_fn* module_version; /* +0x18 */
  uint32_t u32_20;                   /* +0x20 MCN_MODULE_U32_20 */
  uint32_t u32_24;                   /* +0x24 MCN_MODULE_U32_24 */
  uint32_t u32_28;                   /* +0x28 MCN_MODULE_U32_28 */
  uint32_t u32_2c;                   /* +0x2C MCN_MODULE_U32_2C */
} module_record;

/* The block mcn_main answers with. The version record follows it directly in the
 * module's data, at block offset +0x80, though no field of the block points to it. */
typedef struct image_information {
  char marker[24];      /* +0x00 MCN_IMAGE_MARKER, its NUL and one zero byte */
  uint32_t magic;       /* +0x18 MCN_IMAGE_MAGIC */
  uint32_t count;       /* +0x1C MCN_IMAGE_COUNT */
  char release_text[6]; /* +0x20 "d.dd", NUL and one zero byte */
  char release_id[20];  /* +0x26 release identifier ending in YYMMDD, zero-filled */
  char build_date[12];  /* +0x3A "Mmm dd yyyy" and NUL, the day padded with a blank */
  uint8_t zero_46[18];  /* +0x46 zero */
  const struct module_record* const* self_entry; /* +0x58 the address of module_entry */
  const char* legal_notice;                      /* +0x60 one line, beginning with a blank */
  char field_68[8];                              /* +0x68 MCN_IMAGE_FIELD_68, zero-filled */
  const struct module_record* module_entry;      /* +0x70 */
  uint64_t zero_78;                              /* +0x78 zero */
} image_information;

/* What vxvercn1 copies. Every entry but build_time and zero_88 is the address of a text;
 * an empty text is a lone NUL, never a null address. */
typedef struct version_record {
  const char* release_id;      /* +0x00 release identifier ending in YYYYMMDD */
  const char* build_stream;    /* +0x08 two names joined by a slash */
  const char* empty_10;        /* +0x10 "" */
  uint64_t build_time;         /* +0x18 seconds since 1970 UTC in the low 32 bits */
  const char* vxsforce;        /* +0x20 MCN_VERSION_VXSFORCE */
  const char* build_code;      /* +0x28 8 characters */
  const char* biltins;         /* +0x30 MCN_VERSION_BILTINS */
  const char* build_code_long; /* +0x38 19 characters */
  const char* empty_40;        /* +0x40 "" */
  const char* version_word;    /* +0x48 MCN_VERSION_WORD */
  const char* separator;       /* +0x50 MCN_VERSION_SEPARATOR */
  const char* empty_58;        /* +0x58 "" */
  const char* hotfix;          /* +0x60 MCN_VERSION_HOTFIX_KEY and blanks */
  const char* empty_68;        /* +0x68 "" */
  const char* description;     /* +0x70 MCN_VERSION_DESCRIPTION_KEY and blanks */
  const char* platform_code;   /* +0x78 5 lower-case letters and digits */
  const char* build_time_text; /* +0x80 "Www Mmm dd hh:mm:ss ZZZ yyyy", local time */
  uint8_t zero_88[72];         /* +0x88 zero */
} version_record;

MCN_STATIC_ASSERT(offsetof(module_record, u16_00) == 0x00, "module_record +0x00");
MCN_STATIC_ASSERT(offsetof(module_record, u16_02) == 0x02, "module_record +0x02");
MCN_STATIC_ASSERT(offsetof(module_record, u32_04) == 0x04, "module_record +0x04");
MCN_STATIC_ASSERT(offsetof(module_record, u32_08) == 0x08, "module_record +0x08");
MCN_STATIC_ASSERT(offsetof(module_record, name) == 0x0C, "module_record +0x0C");
MCN_STATIC_ASSERT(offsetof(module_record, module_version) == 0x18, "module_record +0x18");
MCN_STATIC_ASSERT(offsetof(module_record, u32_20) == 0x20, "module_record +0x20");
MCN_STATIC_ASSERT(offsetof(module_record, u32_24) == 0x24, "module_record +0x24");
MCN_STATIC_ASSERT(offsetof(module_record, u32_28) == 0x28, "module_record +0x28");
MCN_STATIC_ASSERT(offsetof(module_record, u32_2c) == 0x2C, "module_record +0x2C");
MCN_STATIC_ASSERT(sizeof(module_record) == 48, "module_record of 48 bytes");
MCN_STATIC_ASSERT(sizeof(module_record) == MCN_MODULE_RECORD_SIZE, "module_record size macro");

MCN_STATIC_ASSERT(offsetof(image_information, marker) == 0x00, "image_information +0x00");
MCN_STATIC_ASSERT(offsetof(image_information, magic) == 0x18, "image_information +0x18");
MCN_STATIC_ASSERT(offsetof(image_information, count) == 0x1C, "image_information +0x1C");
MCN_STATIC_ASSERT(offsetof(image_information, release_text) == 0x20, "image_information +0x20");
MCN_STATIC_ASSERT(offsetof(image_information, release_id) == 0x26, "image_information +0x26");
MCN_STATIC_ASSERT(offsetof(image_information, build_date) == 0x3A, "image_information +0x3A");
MCN_STATIC_ASSERT(offsetof(image_information, zero_46) == 0x46, "image_information +0x46");
MCN_STATIC_ASSERT(offsetof(image_information, self_entry) == 0x58, "image_information +0x58");
MCN_STATIC_ASSERT(offsetof(image_information, legal_notice) == 0x60, "image_information +0x60");
MCN_STATIC_ASSERT(offsetof(image_information, field_68) == 0x68, "image_information +0x68");
MCN_STATIC_ASSERT(offsetof(image_information, module_entry) == 0x70, "image_information +0x70");
MCN_STATIC_ASSERT(offsetof(image_information, zero_78) == 0x78, "image_information +0x78");
MCN_STATIC_ASSERT(sizeof(image_information) == 128, "image_information of 128 bytes");
MCN_STATIC_ASSERT(sizeof(image_information) == MCN_IMAGE_INFORMATION_SIZE,
                  "image_information size macro");

MCN_STATIC_ASSERT(offsetof(version_record, release_id) == 0x00, "version_record +0x00");
MCN_STATIC_ASSERT(offsetof(version_record, build_stream) == 0x08, "version_record +0x08");
MCN_STATIC_ASSERT(offsetof(version_record, empty_10) == 0x10, "version_record +0x10");
MCN_STATIC_ASSERT(offsetof(version_record, build_time) == 0x18, "version_record +0x18");
MCN_STATIC_ASSERT(offsetof(version_record, vxsforce) == 0x20, "version_record +0x20");
MCN_STATIC_ASSERT(offsetof(version_record, build_code) == 0x28, "version_record +0x28");
MCN_STATIC_ASSERT(offsetof(version_record, biltins) == 0x30, "version_record +0x30");
MCN_STATIC_ASSERT(offsetof(version_record, build_code_long) == 0x38, "version_record +0x38");
MCN_STATIC_ASSERT(offsetof(version_record, empty_40) == 0x40, "version_record +0x40");
MCN_STATIC_ASSERT(offsetof(version_record, version_word) == 0x48, "version_record +0x48");
MCN_STATIC_ASSERT(offsetof(version_record, separator) == 0x50, "version_record +0x50");
MCN_STATIC_ASSERT(offsetof(version_record, empty_58) == 0x58, "version_record +0x58");
MCN_STATIC_ASSERT(offsetof(version_record, hotfix) == 0x60, "version_record +0x60");
MCN_STATIC_ASSERT(offsetof(version_record, empty_68) == 0x68, "version_record +0x68");
MCN_STATIC_ASSERT(offsetof(version_record, description) == 0x70, "version_record +0x70");
MCN_STATIC_ASSERT(offsetof(version_record, platform_code) == 0x78, "version_record +0x78");
MCN_STATIC_ASSERT(offsetof(version_record, build_time_text) == 0x80, "version_record +0x80");
MCN_STATIC_ASSERT(offsetof(version_record, zero_88) == 0x88, "version_record +0x88");
MCN_STATIC_ASSERT(sizeof(version_record) == 208, "version_record of 208 bytes");
MCN_STATIC_ASSERT(sizeof(version_record) == MCN_VERSION_RECORD_SIZE, "version_record size macro");

/* ---- The exports ---- */

/* Ordinal 1. The load handshake: keeps `context` for every later call-out (a second call
 * replaces it), writes no host memory, ignores `unused`, and returns the address of the
 * module's image information block, the same on every call. It must be complete before
 * anything can lead to a call-out. */
typedef const image_information* mcn_main_fn(mcn_host_context* context, uint64_t unused);

/* Ordinal 2. Copies the 208 bytes of the version record into `buffer` (at least 208
 * writable bytes, any alignment; later bytes are left alone) and returns 0. The copied
 * addresses point into the module. */
typedef uint64_t vxvercn1_fn(void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* __ASSEMBLER__ */

#endif /* QODX4471_H */
