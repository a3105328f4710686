// SPDX-License-Identifier: MIT
/* qodx4471_numeric.h: the numeric routines of the qodx4471 module as a library.
 *
 * Link one of them and nothing else: the static library qodx4471::numeric
 * (libqodx4471_numeric.a), or the shared one, qodx4471::numeric_shared
 * (libqodx4471_numeric.so.4; qodx4471_numeric.dll through libqodx4471_numeric.dll.a or
 * qodx4471_numeric.lib). Each routine gives the
 * same bits on every x86-64 processor, on Windows and on Linux: the formulas are evaluated
 * as written, each operation rounded once, with no fused multiply-add. The logarithm is
 * correctly rounded, so its variants for processors with FMA give the same bits too.
 *
 * The same bits in every floating-point environment: whatever rounding direction,
 * flush-to-zero or denormals-are-zero the caller has set in MXCSR, each routine returns,
 * raises and leaves in the status flags what it does in the default environment (round to
 * nearest, neither FTZ nor DAZ), and hands the caller's control bits back unchanged, also to
 * a handler during a raise. So the logarithm rounds to nearest in every environment: IEEE
 * 754 recommends that correctly rounded functions honour the rounding direction, and our
 * promise is the same bits everywhere instead. The exception masks are the caller's
 * throughout; the x87 control word plays no part, since nothing here computes on the x87.
 *
 * Some inputs raise a continuable exception with one of the codes of qodx4471_exceptions.h
 * (included below, and by qodx4471.h). On Windows it is an operating-system exception
 * (RaiseException, no flags, no parameters) that a vectored handler may continue.
 * Elsewhere it goes to the handler installed with mcn_set_exception_handler; with none, or
 * one that does not continue, the process ends with a message naming the code. When a
 * handler continues, the routine returns the value given below.
 *
 * Plain C11, also valid C++11 or later; every routine may be called from any thread. Every
 * name this header defines or brings in begins with mcn_, MCN_ or QODX4471_, so it meets no
 * name of the includer's own; the module's records are in qodx4471.h.
 */
#ifndef QODX4471_NUMERIC_H
#define QODX4471_NUMERIC_H

#include "qodx4471_exceptions.h" /* MCN_EXC_*: the codes the routines raise */
#include "qodx4471_version.h"    /* QODX4471_VERSION_*: the release of these headers */

/* The integer types of the declarations, from the compiler itself rather than <stddef.h>
 * and <stdint.h>, which would bring their names along: mcn_size_t is size_t,
 * mcn_int32_t int32_t and mcn_uint32_t uint32_t, the same types, so either spelling
 * passes. */
#if defined(__SIZE_TYPE__) && defined(__INT32_TYPE__) && defined(__UINT32_TYPE__)
typedef __SIZE_TYPE__ mcn_size_t;
typedef __INT32_TYPE__ mcn_int32_t;
typedef __UINT32_TYPE__ mcn_uint32_t;
#elif defined(_MSC_VER) && defined(_WIN64)
typedef unsigned __int64 mcn_size_t;
typedef int mcn_int32_t;
typedef unsigned int mcn_uint32_t;
#else
#error "qodx4471_numeric.h: the library is built for 64-bit GCC, Clang or MSVC hosts"
#endif

/* Declared for export from the shared library: an ELF shared object exports only what has
 * default visibility; a DLL exports what its module definition file lists. */
#if defined(__GNUC__) && !defined(_WIN32)
#define MCN_NUMERIC_API __attribute__((__visibility__("default")))
#else
#define MCN_NUMERIC_API
#endif

#ifdef __cplusplus
#define MCN_NUMERIC_NOEXCEPT noexcept
extern "C" {
#else
#define MCN_NUMERIC_NOEXCEPT
#endif

/* x raised to the power y. A negative x with a y that is not a whole number within
 * +-2147483647 raises MCN_EXC_POWER_DOMAIN, an overflow for a |y| beyond that range
 * MCN_EXC_FLT_OVERFLOW; after either the result is 1.7976931348623157e308 (DBL_MAX). An
 * overflow of the general path gives the NaN 0xFFFFD10000000000 in place of infinity. */
MCN_NUMERIC_API double mcn_power(double /* x */, double /* y */) MCN_NUMERIC_NOEXCEPT;

/* The natural logarithm, correctly rounded. +-0 raises MCN_EXC_FLT_DIVIDE_BY_ZERO and then
 * gives -infinity; a negative x, -infinity included, raises MCN_EXC_FLT_UNDERFLOW and then
 * gives the default NaN 0xFFF8000000000000. */
MCN_NUMERIC_API double mcn_log(double /* x */) MCN_NUMERIC_NOEXCEPT;

/* e^x as power's large-exponent path computes it: above 709.78271289339 it raises
 * MCN_EXC_FLT_OVERFLOW and then gives +infinity; below -708.3964185 it gives +0.0. */
MCN_NUMERIC_API double mcn_exp_guarded(double /* x */) MCN_NUMERIC_NOEXCEPT;

/* x * 2^n by rewriting the exponent field: +infinity once the result's exponent would
 * overflow, +0.0 once it would reach the subnormals (the sign is dropped in both cases). */
MCN_NUMERIC_API double mcn_scale_by_pow2(double /* x */, mcn_int32_t /* n */) MCN_NUMERIC_NOEXCEPT;

/* out[i] = mcn_power(x[i], y[i]) for i < n, bit for bit and with the same exceptions in
 * element order, using the widest vector unit the processor has. out may be x or y
 * itself; no other overlap is allowed. */
MCN_NUMERIC_API void mcn_power_array(const double* /* x */, const double* /* y */,
                                     double* /* out */, mcn_size_t /* n */) MCN_NUMERIC_NOEXCEPT;

/* out[i] = mcn_log(x[i]) for i < n, bit for bit, using the widest vector unit the processor
 * has. The elements that raise go through mcn_log itself in element order, so the
 * exceptions come in the order a loop over mcn_log raises them. out may be x itself; no
 * other overlap is allowed. */
MCN_NUMERIC_API void mcn_log_array(const double* /* x */, double* /* out */,
                                   mcn_size_t /* n */) MCN_NUMERIC_NOEXCEPT;

/* The release identifier of the build this library comes from (the release_id of the
 * module's records, such as "V4471.0.1.20261222"): a static text, never NULL. Its release
 * is QODX4471_VERSION_STRING of the headers built with it. */
MCN_NUMERIC_API const char* mcn_numeric_version(void) MCN_NUMERIC_NOEXCEPT;

/* The instruction set of the vector variants in use: "sse2", "avx2" or "avx512", the widest
 * that both the processor and the cap admit, or on AArch64 "neon" (Advanced SIMD). The
 * routines choose their variants once, on the first call of any of them (this one
 * included), by the processor's features and the environment variable QODX4471_MAX_ISA,
 * read at that moment: "sse2", "avx2" or "avx512" (in any case) caps mcn_power_array,
 * mcn_log_array and mcn_log at that instruction set, "sse2" also meaning the portable
 * mcn_log without fused multiply-add; a cap above what the processor has, an unknown value
 * or none leaves the processor's choice. AArch64 has the one vector width: "neon", an
 * x86-64 name or any other value leaves its choice. Every variant gives the same bits, so
 * the cap changes speed only. mcn_log_array and the FMA variant of mcn_log also need FMA.
 * The module itself reads no environment and chooses by the processor. The text is static;
 * never NULL. */
MCN_NUMERIC_API const char* mcn_numeric_isa(void) MCN_NUMERIC_NOEXCEPT;

#ifndef _WIN32
/* The stand-in for vectored exception handling where the system has none: one handler per
 * copy of the library receives the code of every exception its routines raise and answers
 * whether the raising routine continues. The shared library is one copy for every part of
 * the process that links it; each part that links the static library has a copy of its
 * own. */
typedef enum mcn_exception_disposition {
  MCN_CONTINUE_EXECUTION = 0, /* the routine goes on and returns its defined value */
  MCN_CONTINUE_SEARCH = 1     /* not handled: the process ends */
} mcn_exception_disposition;

typedef mcn_exception_disposition mcn_exception_handler(mcn_uint32_t /* code */);

/* Installs `handler` (NULL removes it) and returns the one it replaces. Safe from any
 * thread; a raise on another thread sees either the old or the new handler. */
MCN_NUMERIC_API mcn_exception_handler* mcn_set_exception_handler(
    mcn_exception_handler* /* handler */) MCN_NUMERIC_NOEXCEPT;
#endif

#ifdef __cplusplus
}
#endif

#endif /* QODX4471_NUMERIC_H */
