// SPDX-License-Identifier: MIT
/* A program and its library part both link the shared numeric library. The program installs
 * one handler; the part's raises reach it, the part sees it installed, and the routines give
 * the same bits from either side. With the static library linked into each instead, each
 * copy has a handler of its own, and the part's raise would end the process.
 *
 *   parts_host    prints "parts: one handler for the program and its part" and exits 0
 *                 when every check holds, 1 otherwise
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "qodx4471_numeric.h"

#ifdef _WIN32
#include <windows.h>
#define PART_API __declspec(dllimport)
#else
#define PART_API
#endif

PART_API double part_log(double x);
#ifndef _WIN32
PART_API mcn_exception_handler* part_handler(void);
#endif

static uint32_t last_code;
static unsigned raised_count;

#ifdef _WIN32
static LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  const uint32_t code = (uint32_t)exception->ExceptionRecord->ExceptionCode;
  if ((code & 0xF0000000u) != 0xC0000000u && code != MCN_EXC_POWER_DOMAIN)
    return EXCEPTION_CONTINUE_SEARCH;
  last_code = code;
  ++raised_count;
  return EXCEPTION_CONTINUE_EXECUTION;
}
#else
static mcn_exception_disposition on_exception(uint32_t code) {
  last_code = code;
  ++raised_count;
  return MCN_CONTINUE_EXECUTION;
}
#endif

static uint64_t bits_of(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

static int failures;

static void expect(const char* what, double got, uint64_t want, uint32_t raise) {
  const int raise_ok = raise == 0 ? raised_count == 0 : raised_count == 1 && last_code == raise;
  if (bits_of(got) != want || !raise_ok) {
    printf("FAIL: %s = 0x%016" PRIx64 " with %u raise(s), last 0x%08" PRIx32 "; want 0x%016" PRIx64
           " raising 0x%08" PRIx32 "\n",
           what, bits_of(got), raised_count, last_code, want, raise);
    ++failures;
  }
  raised_count = 0;
  last_code = 0;
}

int main(void) {
#ifdef _WIN32
  AddVectoredExceptionHandler(1, on_exception);
#else
  mcn_set_exception_handler(on_exception);
  if (part_handler() != on_exception) {
    printf("FAIL: the part sees another exception handler than the program installed\n");
    ++failures;
  }
#endif
  expect("part_log(-1)", part_log(-1.0), 0xFFF8000000000000u, MCN_EXC_FLT_UNDERFLOW);
  expect("part_log(0)", part_log(0.0), 0xFFF0000000000000u, MCN_EXC_FLT_DIVIDE_BY_ZERO);
  expect("part_log(10)", part_log(10.0), 0x40026BB1BBB55516u, 0);
  expect("mcn_log(-1)", mcn_log(-1.0), 0xFFF8000000000000u, MCN_EXC_FLT_UNDERFLOW);
  expect("mcn_power(-8, 0.5)", mcn_power(-8.0, 0.5), 0x7FEFFFFFFFFFFFFFu, MCN_EXC_POWER_DOMAIN);
  if (failures != 0) return 1;
  printf("parts: one handler for the program and its part\n");
  return 0;
}
