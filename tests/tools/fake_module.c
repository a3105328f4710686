// SPDX-License-Identifier: MIT
/* A library that exports both entry points but whose records break the layout in known
 * ways, one fault per field, so the tests can see each reported by mcn info. The records
 * are the public header's, so only their values are wrong. */
#include <stdint.h>

#include "qodx4471.h"

/* Data, not code: the accessor entry must not be called. Writable, so that no linker puts
 * it beside the code (AArch64's GNU ld maps read-only data with the code, executable). */
static char not_code[16] = {0};

static const module_record record = {
    .u16_00 = MCN_MODULE_U16_00,
    .u16_02 = MCN_MODULE_U16_02,
    .u32_04 = MCN_MODULE_U32_04,
    .u32_08 = MCN_MODULE_U32_08,
    .name = "qodx4472", /* not the module's name */
    .module_version = (module_version_fn*)(uintptr_t)not_code,
    .u32_20 = MCN_MODULE_U32_20,
    .u32_24 = 0x25D4, /* one more than the module's */
    .u32_28 = MCN_MODULE_U32_28,
    .u32_2c = MCN_MODULE_U32_2C,
};

struct identification {
  image_information b;
  version_record v; /* follows the block, as in the module */
};

static const struct identification ident = {
    .b =
        {
            .marker = MCN_IMAGE_MARKER,
            .magic = 0xB0BDEBEE, /* one more than MCN_IMAGE_MAGIC */
            .count = MCN_IMAGE_COUNT,
            .release_text = "4.7x",           /* not d.dd */
            .release_id = "V4471.0.1.261322", /* month 13 */
            .build_date = "Dec 32 2026",      /* no such day */
            /* not the block's own module_entry */
            .self_entry = (const module_record* const*)&ident.b,
            .legal_notice = "Copyright (c) no leading blank",
            .field_68 = MCN_IMAGE_FIELD_68,
            .module_entry = &record,
        },
    .v =
        {
            .release_id = "V4471.0.1.20261223", /* another day than the short identifier */
            .build_stream = "mathcore-rel47",   /* no slash */
            .empty_10 = 0,                      /* null instead of an empty text */
            .build_time = 1797959485,
            .vxsforce = MCN_VERSION_VXSFORCE,
            .build_code = "b4471/01",
            .biltins = MCN_VERSION_BILTINS,
            .build_code_long = "x64-release/4471-01",
            .empty_40 = "",
            .version_word = MCN_VERSION_WORD,
            .separator = MCN_VERSION_SEPARATOR,
            .empty_58 = "",
            /* one blank short */
            .hotfix = MCN_VERSION_HOTFIX_KEY "                                      ",
            .empty_68 = "",
            .description = MCN_VERSION_DESCRIPTION_KEY "                                        ",
            .platform_code = "LNX64",                          /* not lower-case */
            .build_time_text = "Tue Dec 22 17:11:26 UTC 2026", /* one second after build_time */
            .zero_88 = {0, 0, 0, 0, 0, 1},                     /* not zero */
        },
};

const image_information* mcn_main(mcn_host_context* context, uint64_t unused) {
  (void)context;
  (void)unused;
  return &ident.b;
}

/* Copies one byte too many. */
uint64_t vxvercn1(void* buffer) {
  const unsigned char* from = (const unsigned char*)&ident.v;
  unsigned char* to = (unsigned char*)buffer;
  for (unsigned i = 0; i < MCN_VERSION_RECORD_SIZE; ++i) to[i] = from[i];
  to[MCN_VERSION_RECORD_SIZE] = 0;
  return 0;
}
