// SPDX-License-Identifier: MIT
/* qodx4471_exceptions.h: the codes of the exceptions the module and the numeric library
 * raise. Included by qodx4471.h and qodx4471_numeric.h, so each header gives them without
 * bringing in the other's names; also valid in preprocessed assembly.
 *
 * Each is raised through RaiseException with no flags (a handler may continue execution,
 * and the raising routine then returns a defined value) and no parameters. Linux has no
 * such dispatch: there the code goes to a process-wide stand-in handler, which likewise
 * continues or ends the process.
 */
#ifndef QODX4471_EXCEPTIONS_H
#define QODX4471_EXCEPTIONS_H

#define MCN_EXC_FLT_DIVIDE_BY_ZERO 0xC000008E /* a pole of a logarithm */
#define MCN_EXC_FLT_OVERFLOW 0xC0000091       /* overflow, and the poles of atanh */
#define MCN_EXC_FLT_UNDERFLOW 0xC0000093      /* underflow, and most domain errors */
#define MCN_EXC_POWER_DOMAIN 0xE0000001       /* power of a negative base */

#endif /* QODX4471_EXCEPTIONS_H */
