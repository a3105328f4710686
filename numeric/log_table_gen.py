#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generates numeric/log_table.hpp, the constants of the logarithm core.

    python3 numeric/log_table_gen.py | clang-format --assume-filename=numeric/log_table.hpp \
        > numeric/log_table.hpp

Everything is computed with exact rationals and fixed-point integers (no floating-point
library): logarithms by the atanh series, then rounded to the nearest double by Python's
correctly rounded int/int division. The script also checks the facts the core relies on
(exact reduction, the Fast2Sum preconditions, the bounds on |z|) and stops if one fails.
It writes two reductions: ROWS for the accurate evaluation and FAST_R/FAST_T for the fast
one, with the fast polynomial FAST_Q fitted and bounded here, also in exact rationals.
"""

from fractions import Fraction as F
import math
import struct
import sys

PREC = 400  # fixed-point bits of the logarithms: far beyond the 160 bits we keep
ONE = 1 << PREC

# Reduction: the bit pattern of x minus REDUCTION_OFFSET gives the exponent k (bits 52 up)
# and the bucket j (bits 44..51). The offset's low 44 bits are 2^43, so 1.0 sits in the
# middle of its bucket and that bucket can use r = 1 (no cancellation near 1).
REDUCTION_OFFSET = 0x3FE6_A800_0000_0000
BUCKET_SHIFT = 44
BUCKETS = 256
LN2_HI_BITS = 42  # k * ln2_hi and k * ln2_mid are exact for |k| < 2^11

# The fast evaluation has a table of its own with twice as many buckets, indexed by bits
# 43..51 of the same difference. 1.0 then lies on a bucket boundary, so no bucket straddles
# it and every bucket holds one binade of m: m*r - 1 is an integer product, z in 2^-66.
FAST_BUCKET_SHIFT = 43
FAST_BUCKETS = 512
Z_SCALE_BITS = 66    # z * 2^66 = m_int * r_scaled (mod 2^64), m_int the 53-bit significand
FAST_DEGREE = 7      # degree of the fast evaluation's polynomial in z


def d2b(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def b2d(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def ulp(d):
    return F(b2d(d2b(abs(d)) + 1)) - F(abs(d))


def atanh_fixed(p, q):
    """atanh(p/q) * 2^PREC for 0 <= p/q < 1/2, truncated; error below 2^-PREC+8."""
    total = 0
    term = (p * ONE) // q  # (p/q)^(2n+1) * ONE
    p2, q2 = p * p, q * q
    n = 0
    while term:
        total += term // (2 * n + 1)
        term = term * p2 // q2
        n += 1
    return total


def log_fixed(r):
    """log(r) * 2^PREC for a positive rational r in [1/2, 2]."""
    num, den = r.numerator - r.denominator, r.numerator + r.denominator
    if num >= 0:
        return 2 * atanh_fixed(num, den)
    return -2 * atanh_fixed(-num, den)


def fixed_to_fraction(v):
    return F(v, ONE)


def split_rounded(value, step):
    """value rounded to the nearest multiple of step (ties away), as a Fraction."""
    n = value / step
    whole = (n.numerator * 2 + n.denominator) // (2 * n.denominator)
    return whole * step


def dbl(f):
    return f.numerator / f.denominator  # correctly rounded


def check(cond, what):
    if not cond:
        sys.exit("log_table_gen: " + what)


def choose_r(lo, hi):
    """The reciprocal for the bucket [lo, hi]: 9 to 13 significant bits, smallest max |z|,
    such that m*r - 1 is a double for every m in the bucket."""
    best = None
    centre = 2 / (F(lo) + F(hi))
    ulp_m = ulp(lo)
    for nbits in range(9, 14):
        step = F(1, 2 ** nbits) if centre < 1 else F(1, 2 ** (nbits - 1))
        down = (centre / step).__floor__() * step
        for r in (down, down + step):
            zmax = max(abs(F(lo) * r - 1), abs(F(hi) * r - 1))
            if zmax < 2 ** 53 * ulp_m * step and (best is None or zmax < best[0]):
                best = (zmax, r)
    check(best is not None, "no exact reciprocal for a bucket")
    return best


def trailing_zeros(n):
    return (n & -n).bit_length() - 1


def fast_rows(ln2_hi):
    """Rows of the fast table: (j, R, t_hi * 2^42, t_mid * 2^95, r, zmax, lo, hi)."""
    rows = []
    for j in range(FAST_BUCKETS):
        lo = b2d(REDUCTION_OFFSET + (j << FAST_BUCKET_SHIFT))
        hi = b2d(REDUCTION_OFFSET + ((j + 1) << FAST_BUCKET_SHIFT) - 1)
        check(d2b(lo) >> 52 == d2b(hi) >> 52, "fast bucket %d straddles a binade" % j)
        # m = m_int * 2^-52 (m >= 1) or 2^-53 (m < 1): r_scaled = r * 2^(13 + [m >= 1]) makes
        # m_int * r_scaled = m*r * 2^66 in both binades.
        scale = 14 if lo >= 1.0 else 13
        if lo == 1.0 or hi == b2d(d2b(1.0) - 1):
            # The buckets on either side of 1.0 use r = 1: nothing cancels near 1.
            r = F(1)
            zmax = max(abs(F(lo) - 1), abs(F(hi) - 1))
        else:
            centre = 2 / (F(lo) + F(hi))
            best = None
            for nbits in range(6, 15):
                step = F(1, 2 ** nbits) if centre < 1 else F(1, 2 ** (nbits - 1))
                if step < F(1, 2 ** scale):
                    continue
                down = (centre / step).__floor__() * step
                for cand in (down, down + step):
                    big_r = cand * 2 ** scale
                    zm = max(abs(F(lo) * cand - 1), abs(F(hi) * cand - 1))
                    # z * 2^66 is a multiple of 2^tz(R): it is exactly a double (and the
                    # conversion of the integer is exact) when it stays below 2^(53 + tz(R)).
                    if zm * 2 ** Z_SCALE_BITS < 2 ** (53 + trailing_zeros(int(big_r))) and (
                            best is None or zm < best[0]):
                        best = (zm, cand)
            check(best is not None, "no exact reciprocal for fast bucket %d" % j)
            zmax, r = best
        big_r = r * 2 ** scale
        check(big_r.denominator == 1 and big_r < 2 ** 15, "r_scaled is not a small integer")
        t = -fixed_to_fraction(log_fixed(r))
        t_hi = split_rounded(t, F(1, 2 ** LN2_HI_BITS))
        t_mid = F(dbl(t - t_hi))
        check(dbl(t_hi) == t_hi, "t_hi is not a double")
        rows.append((j, int(big_r), t_hi, t_mid, r, zmax, lo, hi))
    return rows


def cheb_times_t(c):
    """t * sum c_k T_k(t), in the Chebyshev basis: t T_0 = T_1, t T_k = (T_(k+1) + T_(k-1))/2."""
    out = [F(0)] * (len(c) + 1)
    for k, v in enumerate(c):
        if k == 0:
            out[1] += v
        else:
            out[k + 1] += v / 2
            out[k - 1] += v / 2
    return out


def cheb_to_power(c):
    """sum c_k T_k(t) as power-basis coefficients in t."""
    tk_prev, tk = [F(1)], [F(0), F(1)]
    out = [F(0)] * len(c)
    for k, v in enumerate(c):
        tcur = [F(1)] if k == 0 else tk if k == 1 else None
        if k >= 2:
            nxt = [F(0)] + [2 * a for a in tk]
            for i, a in enumerate(tk_prev):
                nxt[i] -= a
            tk_prev, tk = tk, nxt
            tcur = tk
        for i, a in enumerate(tcur):
            out[i] += v * a
    return out


def fast_polynomial(zlo, zhi, degree, taylor_degree=14):
    """Coefficients (doubles) of q ~ (log1p(z) - z + z^2/2) / z^3 on [zlo, zhi], by
    Chebyshev economisation of its Taylor series, and a proven bound on |q - that function|:
    Taylor remainder + dropped Chebyshev terms (|T_k| <= 1) + rounding of the coefficients."""
    taylor = [F((-1) ** (n + 1), n) for n in range(3, 3 + taylor_degree + 1)]
    zmax = max(abs(zlo), abs(zhi))
    tail = zmax ** (taylor_degree + 1) / (taylor_degree + 4) / (1 - zmax)
    centre, half = (zlo + zhi) / 2, (zhi - zlo) / 2
    # The Taylor polynomial in t, z = centre + half * t, by Horner in the Chebyshev basis:
    # g -> g * z + a, and g * z = centre * g + half * (t * g).
    cheb = [F(0)]
    for a in reversed(taylor):
        tg = cheb_times_t(cheb)
        cheb = [half * tg[i] + (centre * cheb[i] if i < len(cheb) else 0) for i in range(len(tg))]
        cheb[0] += a
    dropped = sum(abs(v) for v in cheb[degree + 1:])
    pt = cheb_to_power(cheb[:degree + 1])
    # Back to powers of z: t = (z - centre) / half.
    pz = [F(0)] * (degree + 1)
    for i, a in enumerate(pt):
        # a * ((z - centre)/half)^i
        binom = 1
        for j in range(i + 1):
            pz[j] += a * binom * (-centre) ** (i - j) / half ** i
            binom = binom * (i - j) // (j + 1)
    coeffs = [F(dbl(c)) for c in pz]
    rounding = sum(abs(c - e) * zmax ** i for i, (c, e) in enumerate(zip(pz, coeffs)))
    bound = tail + dropped + rounding
    # A sampled cross-check of the bound against the Taylor series itself.
    for i in range(101):
        z = zlo + (zhi - zlo) * F(i, 100)
        exact = sum(a * z ** n for n, a in enumerate(taylor))
        approx = sum(c * z ** n for n, c in enumerate(coeffs))
        check(abs(exact - approx) <= bound - tail, "polynomial bound fails at z = %s" % z)
    return coeffs, bound


def main():
    ln2 = fixed_to_fraction(2 * atanh_fixed(1, 3))
    ln2_hi = split_rounded(ln2, F(1, 2 ** LN2_HI_BITS))
    ln2_mid = split_rounded(ln2 - ln2_hi, F(1, 2 ** (2 * LN2_HI_BITS)))
    ln2_lo = F(dbl(ln2 - ln2_hi - ln2_mid))
    ln2_fast_lo = F(dbl(ln2 - ln2_hi))

    rows = []
    zmax_all = F(0)
    one_bucket = (d2b(1.0) - REDUCTION_OFFSET) >> BUCKET_SHIFT
    for j in range(BUCKETS):
        lo = b2d(REDUCTION_OFFSET + (j << BUCKET_SHIFT))
        hi = b2d(REDUCTION_OFFSET + ((j + 1) << BUCKET_SHIFT) - 1)
        if j == one_bucket:
            r = F(1)
            zmax = max(abs(F(lo) - 1), abs(F(hi) - 1))
        else:
            zmax, r = choose_r(lo, hi)
        check(dbl(r) == r, "r is not a double")
        # mh*r must be exact (mh has 21 significant bits) and so must ml*r (ml has at
        # most 32): r may carry at most 21 significant bits.
        significand = (d2b(dbl(r)) & ((1 << 52) - 1)) | (1 << 52)
        trailing_zeros = (significand & -significand).bit_length() - 1
        check(53 - trailing_zeros <= 21, "r has too many bits for the split products")
        t = -fixed_to_fraction(log_fixed(r))
        t_hi = split_rounded(t, F(1, 2 ** LN2_HI_BITS))
        t_mid = F(dbl(t - t_hi))
        t_lo = F(dbl(t - t_hi - t_mid))
        check(dbl(t_hi) == t_hi, "t_hi is not a double")
        if j != one_bucket:
            # Fast2Sum(k*ln2_hi + t_hi, z) needs the table term to dominate z when k == 0.
            check(abs(t_hi) >= zmax, "t_hi does not dominate z in bucket %d" % j)
        zmax_all = max(zmax_all, zmax)
        rows.append((j, r, t_hi, t_mid, t_lo, lo))

    frows = fast_rows(ln2_hi)
    check(REDUCTION_OFFSET & ((1 << FAST_BUCKET_SHIFT) - 1) == 0, "offset has bits below the index")
    fast_index_offset = (REDUCTION_OFFSET >> FAST_BUCKET_SHIFT) % FAST_BUCKETS
    fast_zmax = max(fr[5] for fr in frows)
    check(fast_zmax <= F(1, 512), "fast |z| exceeds 2^-9")
    fast_ratio = F(0)
    for j, big_r, t_hi, t_mid, r, zmax, lo, hi in frows:
        if r == 1:
            check(t_hi == 0 and t_mid == 0, "r = 1 needs t = 0")
            continue
        # With k = 0: Fast2Sum(t_hi, z) needs |t_hi| >= |z|, and Fast2Sum(t_hi + z, -zh^2/2)
        # needs the sum to dominate the square (|zh| <= |z|; checked with room to spare).
        check(abs(t_hi) >= zmax, "t_hi does not dominate z in fast bucket %d" % j)
        check(abs(t_hi) - zmax >= 2 * zmax * zmax, "t_hi + z does not dominate z^2 in %d" % j)
        # The error analysis takes |z| <= fast_ratio * |log x| for k = 0; |log m| is smallest
        # at the end of the bucket nearest 1, and log(1+d) >= d - d^2/2 bounds it below.
        d = min(abs(F(lo) - 1), abs(F(hi) - 1))
        fast_ratio = max(fast_ratio, zmax / (d - d * d / 2))

    # Bound of |z| used by the error analysis in log_accurate.cpp.
    z_bound = F(11, 8 * 512)  # 1.375 * 2^-9
    check(zmax_all <= z_bound, "|z| exceeds 1.375 * 2^-9")

    def hx(f):
        return "0x%04X'%04X'%04X'%04X" % tuple(
            (d2b(dbl(f)) >> s) & 0xFFFF for s in (48, 32, 16, 0))

    def g(f):
        return repr(dbl(f))

    out = []
    w = out.append
    w("// SPDX-License-Identifier: MIT")
    w("// Generated by numeric/log_table_gen.py; do not edit. Constants of the logarithm core.")
    w("//")
    w("// The bucket j of x = 2^k * m comes from the pattern of x minus REDUCTION_OFFSET_BITS;")
    w("// its row holds r ~ 1/m with at most 13 significant bits, chosen so that m*r - 1 is")
    w("// exactly a double for every m of the bucket, and -log(r) as a sum of three doubles:")
    w("// t_hi a multiple of 2^-42 (so k*ln2_hi + t_hi is exact), then t_mid, t_lo.")
    w("// Over every bucket |m*r - 1| <= %s (max %.6f * 2^-9)." % (g(z_bound), float(zmax_all * 512)))
    w("#pragma once")
    w("")
    w("#include <array>")
    w("#include <cstddef>")
    w("#include <cstdint>")
    w("")
    w("#include \"numeric/double_bits.hpp\"")
    w("")
    w("namespace mcn::numeric::detail::log_table {")
    w("")
    w("inline constexpr std::uint64_t REDUCTION_OFFSET_BITS = 0x%04X'%04X'%04X'%04X;  // %s" % (
        tuple((REDUCTION_OFFSET >> s) & 0xFFFF for s in (48, 32, 16, 0)) +
        (repr(b2d(REDUCTION_OFFSET)),)))
    w("inline constexpr int BUCKET_SHIFT = %d;  // bucket index sits above bit 44" % BUCKET_SHIFT)
    w("inline constexpr std::uint64_t BUCKET_MASK = 0x%X;  // %d buckets" % (BUCKETS - 1, BUCKETS))
    w("// The buckets sit just below the exponent field, which holds k (double_bits.hpp).")
    w("static_assert(BUCKET_SHIFT + %d == EXP_SHIFT);" % (BUCKETS.bit_length() - 1))
    w("")
    w("// ln 2 = LN2_HI + LN2_MID + LN2_LO; LN2_HI and LN2_MID carry 42 bits each, so their")
    w("// products with any exponent k (|k| < 2^11) are exact. LN2_FAST_LO = RN(ln 2 - LN2_HI).")
    for name, f in (("LN2_HI", ln2_hi), ("LN2_MID", ln2_mid), ("LN2_LO", ln2_lo),
                    ("LN2_FAST_LO", ln2_fast_lo)):
        w("inline constexpr double %s = from_bits(%s);  // %s" % (name, hx(f), g(f)))
    w("")
    fz_lo = min(fr[4] * F(fr[6]) - 1 for fr in frows)
    fz_hi = max(fr[4] * F(fr[7]) - 1 for fr in frows)
    fast_q, fast_q_err = fast_polynomial(fz_lo, fz_hi, FAST_DEGREE - 3)
    check(fast_q_err * fast_zmax ** 2 < F(1, 2 ** 71), "fast polynomial not accurate enough")
    w("// The fast evaluation's polynomial: log1p(z) = z - z^2/2 + z^3 q(z) + d with q of degree")
    w("// %d (Chebyshev economisation of the Taylor series over the fast buckets' z in [%.6f," %
      (FAST_DEGREE - 3, float(fz_lo * 1024)))
    w("// %.6f] * 2^-10, coefficients rounded to doubles), |d| <= 2^%.2f |z|^3 <= 2^%.2f |z|." % (
        float(fz_hi * 1024), math.log2(fast_q_err), math.log2(fast_q_err * fast_zmax ** 2)))
    w("inline constexpr std::array<double, %d> FAST_Q{{" % len(fast_q))
    for n, c in enumerate(fast_q):
        w("    from_bits(%s),  // %s (z^%d)" % (hx(c), g(c), n))
    w("}};")
    w("// FAST_Q[n] * 2^(-%d (n + 3)): the same polynomial in z * 2^%d, so that it needs no scaled" % (
        Z_SCALE_BITS, Z_SCALE_BITS))
    w("// z. Scaling by a power of two is exact and none of them is subnormal, so each operation")
    w("// gives its unscaled counterpart's bits times a power of two.")
    w("inline constexpr std::array<double, %d> FAST_P{{" % len(fast_q))
    for n, c in enumerate(fast_q):
        cs = c / 2 ** (Z_SCALE_BITS * (n + 3))
        check(dbl(cs) == cs and abs(cs) > F(1, 2 ** 1022), "scaled coefficient not exact")
        w("    from_bits(%s),  // FAST_Q[%d] * 2^-%d" % (hx(cs), n, Z_SCALE_BITS * (n + 3)))
    w("}};")
    w("")
    w("// The same coefficients for the accurate evaluation: n = 10..15 as one double,")
    w("// n = 4..9 as two (hi, lo), n = 3 as three.")
    w("inline constexpr std::array<double, 6> ACC_C1{{  // c10 .. c15")
    for n in range(10, 16):
        c = F((-1) ** (n + 1), n)
        w("    from_bits(%s),  // %s" % (hx(c), g(c)))
    w("}};")
    w("inline constexpr std::array<double, 12> ACC_C2{{  // (hi, lo) of c4 .. c9")
    for n in range(4, 10):
        c = F((-1) ** (n + 1), n)
        h = F(dbl(c))
        l = F(dbl(c - h))
        w("    from_bits(%s), from_bits(%s),  // %s, %s" % (hx(h), hx(l), g(h), g(l)))
    w("}};")
    c3 = F(1, 3)
    h = F(dbl(c3))
    m = F(dbl(c3 - h))
    l = F(dbl(c3 - h - m))
    w("inline constexpr std::array<double, 3> ACC_C3{{  // 1/3")
    for part in (h, m, l):
        w("    from_bits(%s),  // %s" % (hx(part), g(part)))
    w("}};")
    w("")
    w("struct row {")
    w("  double r;      // ~1/m, at most 13 significant bits")
    w("  double t_hi;   // -log(r), multiple of 2^-42")
    w("  double t_mid;  // next 53 bits of -log(r)")
    w("  double t_lo;   // next 53 bits")
    w("};")
    w("")
    w("// clang-format off")
    w("inline constexpr std::array<row, %d> ROWS{{" % BUCKETS)
    for j, r, th, tm, tl, lo in rows:
        w("    {from_bits(%s), from_bits(%s), from_bits(%s), from_bits(%s)},  // %d: m >= %s" % (
            hx(r), hx(th), hx(tm), hx(tl), j, repr(lo)))
    w("}};")
    w("// clang-format on")
    w("")
    w("// The fast evaluation's tables: %d buckets from bits %d..51 of the same difference, so" % (
        FAST_BUCKETS, FAST_BUCKET_SHIFT))
    w("// that 1.0 lies on a boundary and each bucket holds one binade of m. The offset's bits")
    w("// below bit %d are zero, so bits %d..51 of x itself select the bucket; the tables are" % (
        FAST_BUCKET_SHIFT, FAST_BUCKET_SHIFT))
    w("// indexed by them (row i holds bucket (i - %d) mod %d) and the index needs no subtraction." % (
        fast_index_offset, FAST_BUCKETS))
    w("// The reduction is m_int * FAST_R[i] = (m*r) * 2^%d modulo 2^64, m_int the 53-bit" %
      Z_SCALE_BITS)
    w("// significand of x, and -log(r) = t_hi + t_mid as in ROWS (error below 2^-96). Over every")
    w("// bucket |m*r - 1| <= 2^-9 (the bucket [1, 1 + 2^-9) with r = 1; %.6f * 2^-10" %
      float(max(fr[5] for fr in frows if fr[4] != 1) * 1024))
    w("// elsewhere); for k = 0 and r != 1, |z| <= %.6f * |log x|." % (float(fast_ratio) + 5e-7))
    w("inline constexpr int FAST_INDEX_SHIFT = %d;" % FAST_BUCKET_SHIFT)
    w("inline constexpr std::uint64_t FAST_INDEX_MASK = 0x%X;  // %d buckets" % (
        FAST_BUCKETS - 1, FAST_BUCKETS))
    w("")
    w("// 32 bytes, aligned: the vector kernels load a row with one 256-bit load.")
    w("struct alignas(32) fast_log_r {")
    w("  double r;      // ~1/m, at most 14 significant bits")
    w("  double t_hi;   // -log(r), multiple of 2^-42")
    w("  double t_mid;  // next 53 bits of -log(r)")
    w("};")
    w("")
    w("// Rows from FAST_FIRST_BELOW_ONE on hold the buckets of m < 1.")
    w("inline constexpr std::size_t FAST_FIRST_BELOW_ONE = %d;" % fast_index_offset)
    w("")
    by_index = [frows[(i - fast_index_offset) % FAST_BUCKETS] for i in range(FAST_BUCKETS)]
    for i, fr in enumerate(by_index):
        check((fr[6] < 1.0) == (i >= fast_index_offset), "row %d is on the wrong side of 1" % i)
    w("// clang-format off")
    w("inline constexpr std::array<fast_log_r, %d> FAST_T{{" % FAST_BUCKETS)
    for i, (j, big_r, t_hi, t_mid, r, zmax, lo, hi) in enumerate(by_index):
        w("    {%s, from_bits(%s), from_bits(%s)},  // %d: bucket %d, m >= %s" % (
            float(r).hex(), hx(t_hi), hx(t_mid), i, j, repr(lo)))
    w("}};")
    w("// clang-format on")
    w("")
    w("// The same reciprocals as integers for the integer reduction: r * 2^14 (m >= 1) or")
    w("// r * 2^13 (m < 1), so that m_int * FAST_R[i] = (m*r) * 2^66.")
    w("inline constexpr std::array<std::uint64_t, %d> FAST_R = [] {" % FAST_BUCKETS)
    w("  std::array<std::uint64_t, %d> out{};" % FAST_BUCKETS)
    w("  for (std::size_t i = 0; i < out.size(); ++i)")
    w("    out[i] = static_cast<std::uint64_t>(FAST_T[i].r * (i < FAST_FIRST_BELOW_ONE ? 0x1p14 : 0x1p13));")
    w("  return out;")
    w("}();")
    w("")
    w("static_assert(ROWS[%d].r == 1.0 && ROWS[%d].t_hi == 0.0, \"1.0 needs r = 1\");" % (
        one_bucket, one_bucket))
    w("")
    w("}  // namespace mcn::numeric::detail::log_table")
    print("\n".join(out))


if __name__ == "__main__":
    main()
