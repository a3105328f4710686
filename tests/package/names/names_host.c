// SPDX-License-Identifier: MIT
/* A host whose own globals carry the names of the module's internals. It links the installed
 * numeric library and checks that neither side takes the other's: its variables keep their
 * values, its functions stay its own, and the routines give the bits and raise the
 * exceptions they give in any program.
 *
 *   names_host       prints "version: <QODX4471_VERSION_STRING> <mcn_numeric_version()>"
 *                    and exits 0 when every check holds, 1 otherwise
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "qodx4471.h" /* mcn_main_fn, vxvercn1_fn */
#include "qodx4471_numeric.h"

#ifdef _WIN32
#include <windows.h>
#endif

/* The host's own: variables whose addresses the module's thunk and dispatcher would
 * follow or jump to if they bound to ours, and functions that would replace ours. */
void* host_context = (void*)(uintptr_t)0x11; /* the thunk would read through it */
int math_error_support = 0x22;               /* a call into it would crash */
double matherrf = 3.5;
int matherrl(void) { return 0x44; }
int host_matherr_thunk(void) { return 0x55; }
mcn_main_fn* mcn_main = NULL; /* the natural name for the export's address */
vxvercn1_fn* vxvercn1 = NULL;

static uint32_t raised[8];
static unsigned raised_count;

static void record(uint32_t code) {
  if (raised_count < sizeof raised / sizeof raised[0]) raised[raised_count] = code;
  ++raised_count;
}

#ifdef _WIN32
static LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  const uint32_t code = (uint32_t)exception->ExceptionRecord->ExceptionCode;
  if ((code & 0xF0000000u) != 0xC0000000u && code != MCN_EXC_POWER_DOMAIN)
    return EXCEPTION_CONTINUE_SEARCH;
  record(code);
  return EXCEPTION_CONTINUE_EXECUTION;
}
static void install_handler(void) { AddVectoredExceptionHandler(1, on_exception); }
#else
static mcn_exception_disposition on_exception(uint32_t code) {
  record(code);
  return MCN_CONTINUE_EXECUTION;
}
static void install_handler(void) { mcn_set_exception_handler(on_exception); }
#endif

static uint64_t bits_of(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

static double from_bits(uint64_t bits) {
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

static int failures;

static void expect(const char* what, uint64_t got, uint64_t want, uint32_t raise) {
  const int raise_ok = raise == 0 ? raised_count == 0 : raised_count == 1 && raised[0] == raise;
  if (got != want || !raise_ok) {
    printf("FAIL: %s = 0x%016" PRIx64 " with %u raise(s), first 0x%08" PRIx32 "; want 0x%016" PRIx64
           " raising 0x%08" PRIx32 "\n",
           what, got, raised_count, raised_count ? raised[0] : 0u, want, raise);
    ++failures;
  }
  raised_count = 0;
}

int main(void) {
  install_handler();
  /* Each error case goes through the module's math error support and call-out thunk. */
  expect("mcn_log(-1)", bits_of(mcn_log(-1.0)), 0xFFF8000000000000u, MCN_EXC_FLT_UNDERFLOW);
  expect("mcn_log(0)", bits_of(mcn_log(0.0)), 0xFFF0000000000000u, MCN_EXC_FLT_DIVIDE_BY_ZERO);
  expect("mcn_log(10)", bits_of(mcn_log(10.0)), 0x40026BB1BBB55516u, 0);
  expect("mcn_power(-8, 0.5)", bits_of(mcn_power(-8.0, 0.5)), 0x7FEFFFFFFFFFFFFFu,
         MCN_EXC_POWER_DOMAIN);
  expect("mcn_power(2, 0.5)", bits_of(mcn_power(2.0, 0.5)), 0x3FF6A09E667F3BCDu, 0);
  expect("mcn_power(10, -3)", bits_of(mcn_power(10.0, -3.0)), 0x3F50624DD2F1A9FDu, 0);
  expect("mcn_exp_guarded(710)", bits_of(mcn_exp_guarded(710.0)), 0x7FF0000000000000u,
         MCN_EXC_FLT_OVERFLOW);
  expect("mcn_scale_by_pow2(1.5, 3)", bits_of(mcn_scale_by_pow2(1.5, 3)), 0x4028000000000000u, 0);

  const double x[3] = {2.0, -8.0, from_bits(0x3FF8000000000000u)};
  const double y[3] = {0.5, 0.5, 3.0};
  double out[3];
  mcn_power_array(x, y, out, 3); /* its one raise, of element 1, is checked with element 0 */
  expect("mcn_power_array[0]", bits_of(out[0]), 0x3FF6A09E667F3BCDu, MCN_EXC_POWER_DOMAIN);
  expect("mcn_power_array[1]", bits_of(out[1]), 0x7FEFFFFFFFFFFFFFu, 0);
  expect("mcn_power_array[2]", bits_of(out[2]), 0x400B000000000000u, 0);
  const double logs_in[2] = {10.0, -1.0};
  double logs[2];
  mcn_log_array(logs_in, logs, 2); /* likewise */
  expect("mcn_log_array[0]", bits_of(logs[0]), 0x40026BB1BBB55516u, MCN_EXC_FLT_UNDERFLOW);
  expect("mcn_log_array[1]", bits_of(logs[1]), 0xFFF8000000000000u, 0);

  /* The host's side, after all of the above. */
  if (host_context != (void*)(uintptr_t)0x11 || math_error_support != 0x22 || matherrf != 3.5 ||
      matherrl() != 0x44 || host_matherr_thunk() != 0x55 || mcn_main != NULL || vxvercn1 != NULL) {
    printf("FAIL: the host's own globals were changed or replaced\n");
    ++failures;
  }
  printf("version: %s %s\n", QODX4471_VERSION_STRING, mcn_numeric_version());
  return failures == 0 ? 0 : 1;
}
