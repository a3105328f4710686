// SPDX-License-Identifier: MIT
/* A shared library that loads but is no module: it exports neither entry point. */
int mcn_tests_not_a_module(void) { return 4471; }
