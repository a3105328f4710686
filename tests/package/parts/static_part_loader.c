// SPDX-License-Identifier: MIT
/* Loads static_part.dll by name, as a host loads its plug-ins, and checks what its routine
 * gives and raises.
 *
 *   static_part_loader   prints "static part: loaded and checked" and exits 0 when every
 *                        check holds, 1 otherwise
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "qodx4471_numeric.h"

typedef double power_fn(double x, double y);

static uint32_t last_code;
static unsigned raised_count;

static LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  const uint32_t code = (uint32_t)exception->ExceptionRecord->ExceptionCode;
  if (code != MCN_EXC_POWER_DOMAIN) return EXCEPTION_CONTINUE_SEARCH;
  last_code = code;
  ++raised_count;
  return EXCEPTION_CONTINUE_EXECUTION;
}

static uint64_t bits_of(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

int main(void) {
  HMODULE part = LoadLibraryA("static_part.dll");
  if (part == NULL) {
    printf("FAIL: static_part.dll does not load (error %lu)\n", GetLastError());
    return 1;
  }
  power_fn* power = (power_fn*)(void (*)(void))GetProcAddress(part, "static_part_power");
  if (power == NULL) {
    printf("FAIL: static_part.dll exports no static_part_power\n");
    return 1;
  }
  AddVectoredExceptionHandler(1, on_exception);
  const uint64_t root = bits_of(power(2.0, 0.5));
  const uint64_t domain = bits_of(power(-8.0, 0.5));
  if (root != 0x3FF6A09E667F3BCDu || domain != 0x7FEFFFFFFFFFFFFFu || raised_count != 1 ||
      last_code != MCN_EXC_POWER_DOMAIN) {
    printf("FAIL: static_part_power gives 0x%016" PRIx64 " and 0x%016" PRIx64 " with %u raise(s)\n",
           root, domain, raised_count);
    return 1;
  }
  printf("static part: loaded and checked\n");
  return 0;
}
