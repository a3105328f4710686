// SPDX-License-Identifier: MIT
/* A host of the qodx4471 module in C: loads the module by its file name, finds both exports,
 * performs the handshake with a host context of its own, prints the identification the
 * module answers with, and installs a handler for the exceptions the module's routines
 * raise.
 *
 *   host_example [MODULE]      MODULE defaults to the module's file name, which the system
 *                              finds beside the program (the build copies it there)
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "qodx4471.h"
#include "qodx4471_numeric.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* ---- The host context, laid out from the header ---- */

static int call_outs;

/* Receives the double-precision math error records of the module. Neither export leads to
 * one; a host that calls into the module's routines through other means would see them. */
static int on_math_error(math_exception_record* record) {
  ++call_outs;
  printf("call-out: %s, type %d\n", record->name, (int)record->type);
  return 0;
}

static host_flags flags;
static const host_entry_table entry_table = {NULL, NULL, on_math_error};
static const host_interface host_iface = {NULL, &entry_table};
static mcn_host_context context = {&host_iface, &flags};

/* ---- Loading: LoadLibrary and GetProcAddress, or dlopen and dlsym ---- */

typedef void any_function(void);

#ifdef _WIN32
static void* open_module(const char* file) { return (void*)LoadLibraryA(file); }

static any_function* by_name(void* module, const char* name) {
  return (any_function*)(void (*)(void))GetProcAddress((HMODULE)module, name);
}

/* An ordinal is passed in place of the name, as MAKEINTRESOURCE does. */
static any_function* by_ordinal(void* module, unsigned ordinal) {
  return (any_function*)(void (*)(void))GetProcAddress((HMODULE)module, (LPCSTR)(uintptr_t)ordinal);
}

static const char* load_error(void) { return "LoadLibrary failed"; }
#else
static void* open_module(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

static any_function* by_name(void* module, const char* name) {
  /* dlsym answers with an object pointer; ISO C converts it to a function pointer only by
   * copying its bytes. */
  void* address = dlsym(module, name);
  any_function* function;
  memcpy(&function, &address, sizeof function);
  return function;
}

/* ELF libraries export by name only. */
static any_function* by_ordinal(void* module, unsigned ordinal) {
  (void)module;
  (void)ordinal;
  return NULL;
}

static const char* load_error(void) { return dlerror(); }
#endif

/* Finds an export by name and, where the system has ordinals, checks the ordinal agrees. */
static any_function* find_export(void* module, const char* name, unsigned ordinal) {
  any_function* const named = by_name(module, name);
  any_function* const numbered = by_ordinal(module, ordinal);
  if (named == NULL) {
    fprintf(stderr, "host_example: no export %s\n", name);
    return NULL;
  }
  if (numbered == NULL) {
    printf("export %s: by name (no ordinals on this system)\n", name);
  } else if (numbered == named) {
    printf("export %s: by name and by ordinal %u, the same entry\n", name, ordinal);
  } else {
    fprintf(stderr, "host_example: ordinal %u is not %s\n", ordinal, name);
    return NULL;
  }
  return named;
}

/* ---- The exception handler ---- */

static const char* module_exception_name(uint32_t code) {
  switch (code) {
    case MCN_EXC_POWER_DOMAIN:
      return "power domain error";
    case MCN_EXC_FLT_DIVIDE_BY_ZERO:
      return "floating-point divide by zero";
    case MCN_EXC_FLT_OVERFLOW:
      return "floating-point overflow";
    case MCN_EXC_FLT_UNDERFLOW:
      return "floating-point underflow";
    default:
      return NULL;
  }
}

static uint32_t last_exception;

/* Continues the module's exceptions, whose raising routine then returns its defined value,
 * and leaves every other exception to the next handler. */
#ifdef _WIN32
static LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  const uint32_t code = (uint32_t)exception->ExceptionRecord->ExceptionCode;
  if (module_exception_name(code) == NULL) return EXCEPTION_CONTINUE_SEARCH;
  last_exception = code;
  return EXCEPTION_CONTINUE_EXECUTION;
}

static int install_handler(void) { return AddVectoredExceptionHandler(1, on_exception) != NULL; }
#else
static mcn_exception_disposition on_exception(uint32_t code) {
  if (module_exception_name(code) == NULL) return MCN_CONTINUE_SEARCH;
  last_exception = code;
  return MCN_CONTINUE_EXECUTION;
}

static int install_handler(void) {
  mcn_set_exception_handler(on_exception);
  return 1;
}
#endif

static uint64_t bits_of(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

int main(int argc, char** argv) {
  const char* const file = argc > 1 ? argv[1] : MODULE_FILE;
  void* const module = open_module(file);
  if (module == NULL) {
    fprintf(stderr, "host_example: cannot load %s: %s\n", file, load_error());
    return 2;
  }
  printf("module: %s\n", file);

  any_function* const main_entry = find_export(module, MCN_MAIN_NAME, MCN_MAIN_ORDINAL);
  any_function* const version_entry = find_export(module, MCN_VXVERCN1_NAME, MCN_VXVERCN1_ORDINAL);
  if (main_entry == NULL || version_entry == NULL) return 2;
  mcn_main_fn* const mcn_main = (mcn_main_fn*)main_entry;
  vxvercn1_fn* const vxvercn1 = (vxvercn1_fn*)version_entry;

  /* The handshake: the module keeps the context and answers with the same block every time;
   * it writes no host memory. */
  const image_information* const info = mcn_main(&context, 0);
  if (info == NULL || mcn_main(&context, 0) != info || flags.callout_flag != 0) {
    fprintf(stderr, "host_example: the handshake did not answer as the header says\n");
    return 1;
  }
  printf("handshake: the same image information block on both calls, host memory untouched\n");

  printf("marker:         %s\n", info->marker);
  printf("release:        %s, %s, built %s\n", info->release_text, info->release_id,
         info->build_date);
  printf("legal notice:  %s\n", info->legal_notice);
  printf("module record:  %s, version %s\n", info->module_entry->name,
         info->module_entry->module_version());

  version_record version;
  if (vxvercn1(&version) != 0) {
    fprintf(stderr, "host_example: vxvercn1 did not return 0\n");
    return 1;
  }
  printf("version record: %s, %s, %s, %s, %s\n", version.release_id, version.build_stream,
         version.build_code, version.build_code_long, version.platform_code);
  printf("build time:     %" PRIu32 " = %s\n", (uint32_t)version.build_time,
         version.build_time_text);

  /* Neither export raises. The module's routines raise their codes the same way from any
   * caller, and the numeric library carries those routines: one power of a negative base
   * shows the handler recognising a code and continuing it. */
  if (!install_handler()) {
    fprintf(stderr, "host_example: cannot install the exception handler\n");
    return 1;
  }
  const double result = mcn_power(-8.0, 0.5);
  if (last_exception == 0) {
    fprintf(stderr, "host_example: the handler saw no exception\n");
    return 1;
  }
  printf("handler:        0x%08" PRIX32 " (%s) continued, mcn_power(-8, 0.5) = 0x%016" PRIx64 "\n",
         last_exception, module_exception_name(last_exception), bits_of(result));
  return call_outs == 0 ? 0 : 1;
}
