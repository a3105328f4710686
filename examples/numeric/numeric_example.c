// SPDX-License-Identifier: MIT
/* The numeric routines of qodx4471 from C: a few powers and logarithms and one array power,
 * each result printed as its bit pattern, which is the same on every x86-64 processor and
 * on Windows and Linux. None of these arguments raises an exception. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "qodx4471_numeric.h"

static uint64_t bits_of(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

struct power_case {
  const char* text; /* the arguments as written, since printf's decimals vary by runtime */
  double x, y;
};

static const struct power_case power_cases[] = {
    {"2, 0.5", 2.0, 0.5},                       /* general path */
    {"10, 22", 10.0, 22.0},                     /* a whole-number exponent: repeated squaring */
    {"0.1, -3", 0.1, -3.0},                     /* the same path with a negative exponent */
    {"1.0000000001, 1e10", 1.0000000001, 1e10}, /* beyond 2^31: through log and exp */
    {"10, 400.5", 10.0, 400.5},                 /* general-path overflow: the marker NaN */
    {"0, -1", 0.0, -1.0},                       /* a zero base */
};

struct log_case {
  const char* text;
  double x;
};

static const struct log_case log_cases[] = {
    {"2", 2.0},               /* ln 2 */
    {"10", 10.0},             /* ln 10 */
    {"0x1p-1074", 0x1p-1074}, /* the least subnormal */
};

int main(void) {
  size_t i;
  for (i = 0; i < sizeof power_cases / sizeof power_cases[0]; ++i)
    printf("mcn_power(%s) = 0x%016" PRIx64 "\n", power_cases[i].text,
           bits_of(mcn_power(power_cases[i].x, power_cases[i].y)));
  for (i = 0; i < sizeof log_cases / sizeof log_cases[0]; ++i)
    printf("mcn_log(%s) = 0x%016" PRIx64 "\n", log_cases[i].text, bits_of(mcn_log(log_cases[i].x)));
  printf("mcn_exp_guarded(1) = 0x%016" PRIx64 "\n", bits_of(mcn_exp_guarded(1.0)));
  printf("mcn_scale_by_pow2(3, 10) = 0x%016" PRIx64 "\n", bits_of(mcn_scale_by_pow2(3.0, 10)));

  {
    /* Enough elements for the vector variants to do a full block and a tail. */
    enum { N = 11 };
    double x[N], y[N], out[N];
    for (i = 0; i < N; ++i) {
      x[i] = 1.5 + (double)i;
      y[i] = 0.25 * (double)i - 1.0;
    }
    mcn_power_array(x, y, out, N);
    printf("mcn_power_array(1.5 + i, 0.25 i - 1), i = 0..%d:\n", N - 1);
    for (i = 0; i < N; ++i) {
      const int same = bits_of(out[i]) == bits_of(mcn_power(x[i], y[i]));
      printf("  [%2u] = 0x%016" PRIx64 "%s\n", (unsigned)i, bits_of(out[i]),
             same ? "" : "  differs from mcn_power");
    }
  }
  return 0;
}
