// SPDX-License-Identifier: MIT
/* A library of the host's own that calls the numeric routines through the shared library. */
#include "qodx4471_numeric.h"

#ifdef _WIN32
#define PART_API __declspec(dllexport)
#else
#define PART_API __attribute__((visibility("default")))
#endif

PART_API double part_log(double x) { return mcn_log(x); }

#ifndef _WIN32
/* The handler the routines hand this part's raises to. */
PART_API mcn_exception_handler* part_handler(void) {
  mcn_exception_handler* const handler = mcn_set_exception_handler(0);
  mcn_set_exception_handler(handler);
  return handler;
}
#endif
