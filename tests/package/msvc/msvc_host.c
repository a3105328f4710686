// SPDX-License-Identifier: MIT
/* A host built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc, lld-link) without a
 * C runtime or a Windows SDK: it links the numeric library, through the import library
 * qodx4471_numeric.lib or as the static library, and checks results and raises bit for bit.
 *
 *   msvc_host.exe    prints "msvc host: <n> checks passed" and exits 0 when every check
 *                    holds; prints each failure and exits 1 otherwise
 */
#include "qodx4471_numeric.h"

/* The few KERNEL32 declarations used, with the types of their documented signatures. */
typedef struct exception_record {
  unsigned long code; /* the first field of EXCEPTION_RECORD */
} exception_record;
typedef struct exception_pointers {
  exception_record* record;
  void* context;
} exception_pointers;
typedef long __stdcall vectored_handler(exception_pointers* exception);
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(unsigned long first,
                                                                  vectored_handler* handler);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define EXCEPTION_CONTINUE_EXECUTION (-1L)
#define EXCEPTION_CONTINUE_SEARCH 0L

/* A program using floating point without the C runtime defines the marker that the
 * runtime otherwise provides. */
int _fltused = 0;

static mcn_uint32_t last_code;
static unsigned raised_count;
static unsigned checks;
static int failures;

static long __stdcall on_exception(exception_pointers* exception) {
  const mcn_uint32_t code = (mcn_uint32_t)exception->record->code;
  if (code != MCN_EXC_POWER_DOMAIN && code != MCN_EXC_FLT_DIVIDE_BY_ZERO &&
      code != MCN_EXC_FLT_OVERFLOW && code != MCN_EXC_FLT_UNDERFLOW)
    return EXCEPTION_CONTINUE_SEARCH;
  last_code = code;
  ++raised_count;
  return EXCEPTION_CONTINUE_EXECUTION;
}

static void put(const char* text) {
  unsigned long length = 0, written;
  while (text[length] != '\0') ++length;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

static void put_hex(unsigned long long value, int digits) {
  char text[19];
  int i;
  text[0] = '0';
  text[1] = 'x';
  for (i = 0; i < digits; ++i)
    text[2 + i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 0xF];
  text[2 + digits] = '\0';
  put(text);
}

static void put_count(unsigned n) {
  char text[12];
  int at = 11;
  text[at] = '\0';
  do {
    text[--at] = (char)('0' + n % 10);
    n /= 10;
  } while (n != 0);
  put(text + at);
}

static unsigned long long bits_of(double x) {
  union {
    double value;
    unsigned long long bits;
  } word;
  word.value = x;
  return word.bits;
}

static void expect(const char* what, double got, unsigned long long want, mcn_uint32_t raise) {
  const int raise_ok = raise == 0 ? raised_count == 0 : raised_count == 1 && last_code == raise;
  ++checks;
  if (bits_of(got) != want || !raise_ok) {
    put("FAIL: ");
    put(what);
    put(" = ");
    put_hex(bits_of(got), 16);
    put(" after ");
    put_count(raised_count);
    put(" raise(s), last ");
    put_hex(last_code, 8);
    put("; want ");
    put_hex(want, 16);
    put(" raising ");
    put_hex(raise, 8);
    put("\n");
    ++failures;
  }
  raised_count = 0;
  last_code = 0;
}

static int same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

void __stdcall msvc_host_main(void) {
  double x[3], y[3], out[3], logs_in[2], logs[2];
  AddVectoredExceptionHandler(1, on_exception);
  expect("mcn_log(-1)", mcn_log(-1.0), 0xFFF8000000000000u, MCN_EXC_FLT_UNDERFLOW);
  expect("mcn_log(0)", mcn_log(0.0), 0xFFF0000000000000u, MCN_EXC_FLT_DIVIDE_BY_ZERO);
  expect("mcn_log(10)", mcn_log(10.0), 0x40026BB1BBB55516u, 0);
  expect("mcn_power(-8, 0.5)", mcn_power(-8.0, 0.5), 0x7FEFFFFFFFFFFFFFu, MCN_EXC_POWER_DOMAIN);
  expect("mcn_power(2, 0.5)", mcn_power(2.0, 0.5), 0x3FF6A09E667F3BCDu, 0);
  expect("mcn_power(10, 400.5)", mcn_power(10.0, 400.5), 0xFFFFD10000000000u, 0);
  expect("mcn_exp_guarded(710)", mcn_exp_guarded(710.0), 0x7FF0000000000000u, MCN_EXC_FLT_OVERFLOW);
  expect("mcn_scale_by_pow2(1.5, 3)", mcn_scale_by_pow2(1.5, 3), 0x4028000000000000u, 0);

  /* Each array's one raise, of element 1, is counted with element 0. */
  x[0] = 2.0, x[1] = -8.0, x[2] = 1.5;
  y[0] = 0.5, y[1] = 0.5, y[2] = 3.0;
  mcn_power_array(x, y, out, 3);
  expect("mcn_power_array[0]", out[0], 0x3FF6A09E667F3BCDu, MCN_EXC_POWER_DOMAIN);
  expect("mcn_power_array[1]", out[1], 0x7FEFFFFFFFFFFFFFu, 0);
  expect("mcn_power_array[2]", out[2], 0x400B000000000000u, 0);
  logs_in[0] = 10.0, logs_in[1] = -1.0;
  mcn_log_array(logs_in, logs, 2);
  expect("mcn_log_array[0]", logs[0], 0x40026BB1BBB55516u, MCN_EXC_FLT_UNDERFLOW);
  expect("mcn_log_array[1]", logs[1], 0xFFF8000000000000u, 0);

  ++checks;
  if (!same_text(mcn_numeric_isa(), "sse2") && !same_text(mcn_numeric_isa(), "avx2") &&
      !same_text(mcn_numeric_isa(), "avx512")) {
    put("FAIL: mcn_numeric_isa() names no variant\n");
    ++failures;
  }
  if (failures != 0) ExitProcess(1);
  put("msvc host: ");
  put_count(checks);
  put(" checks passed\n");
  ExitProcess(0);
}
