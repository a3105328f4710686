#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the error proofs of the correctly rounded logarithm and checks them against the code.

    proofs/log/run_proofs.py [--source DIR] [--gappa PATH] [--sollya PATH] [-j N] [--verbose]

The constants come from numeric/log_table.hpp (coefficients, ln 2 split, table rows) and
the bounds from numeric/log_bounds.hpp, both read as they stand in the code, so that the
scripts cannot drift from it. Then:

- the Sollya scripts (*.sollya) certify the approximation error of each polynomial and the
  error of each tabulated value; each certified figure must lie below its constant in
  log_bounds.hpp;
- the Gappa scripts (*.g) model each stage's operations and are run once per case (a range
  of k, of table rows and of z); they assume the polynomial and table errors of
  log_bounds.hpp, and the relative error each case proves must lie below the stage's bound
  in log_bounds.hpp, the one its rounding test relies on.

Exit status 0 when everything is proved and agrees with the code, 1 otherwise.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
from fractions import Fraction as F

HERE = os.path.dirname(os.path.abspath(__file__))



def b2d(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def d2b(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def parse_bits(text):
    return int(text.replace("'", ""), 16)


# ---------------------------------------------------------------------------------------
# Reading the code.

class Table:
    """The constants of numeric/log_table.hpp, as bit patterns."""

    def __init__(self, text):
        self.scalars = {}
        for name, pattern in re.findall(
                r"inline constexpr double (\w+) = from_bits\((0x[0-9A-Fa-f']+)\);", text):
            self.scalars[name] = parse_bits(pattern)
        self.ints = {}
        for name, value in re.findall(
                r"inline constexpr (?:int|std::size_t|std::uint64_t) (\w+) = (0x[0-9A-Fa-f']+|\d+);",
                text):
            self.ints[name] = int(value.replace("'", ""), 0)
        self.arrays = {}
        for name, body in re.findall(
                r"inline constexpr std::array<double, \d+> (\w+)\{\{(.*?)\}\};", text, re.S):
            self.arrays[name] = [parse_bits(p) for p in re.findall(r"from_bits\((0x[0-9A-Fa-f']+)\)",
                                                                    body)]
        fast = re.search(r"std::array<fast_log_r, \d+> FAST_T\{\{(.*?)\}\};", text, re.S).group(1)
        self.fast_rows = [
            (d2b(float.fromhex(r)), parse_bits(th), parse_bits(tm)) for r, th, tm in re.findall(
                r"\{(0x[0-9a-fA-F.]+p[-+]?\d+), from_bits\((0x[0-9A-Fa-f']+)\), "
                r"from_bits\((0x[0-9A-Fa-f']+)\)\}", fast)]
        rows = re.search(r"std::array<row, \d+> ROWS\{\{(.*?)\}\};", text, re.S).group(1)
        self.rows = [tuple(parse_bits(p) for p in m) for m in re.findall(
            r"\{from_bits\((0x[0-9A-Fa-f']+)\), from_bits\((0x[0-9A-Fa-f']+)\), "
            r"from_bits\((0x[0-9A-Fa-f']+)\), from_bits\((0x[0-9A-Fa-f']+)\)\}", rows)]
        if len(self.fast_rows) != 512 or len(self.rows) != 256:
            sys.exit("run_proofs: cannot read the tables of log_table.hpp")


HEX = r"(0x[0-9a-fA-F.]+p[-+]?\d+)"


def read_bounds(text):
    """The bounds of numeric/log_bounds.hpp: NAME -> exact value, the error of each stage
    object under the object's name."""
    out = {}
    for name, value in re.findall(r"inline constexpr double (LOG_\w+) = %s;" % HEX, text):
        out[name] = F(float.fromhex(value))
    for stage in read_stages(text):
        out[stage.name] = stage.error
    return out


class Stage:
    """A log_stage object of numeric/log_bounds.hpp: the model that proves its error, the
    error and the constant of its rounding test; nonzero_k when the bound holds for k != 0
    only."""

    def __init__(self, name, model, error, test, domain):
        self.name, self.model, self.error, self.test = name, model, error, test
        self.nonzero_k = domain == "nonzero_k"


def read_stages(text):
    out = []
    for name, model, error, test, domain in re.findall(
            r"inline constexpr log_stage (LOG_\w+)\{\s*\"([\w.]+)\",\s*%s,\s*%s"
            r"(?:,\s*log_stage_domain::(\w+))?\s*\};" % (HEX, HEX), text):
        out.append(Stage(name, model, F(float.fromhex(error)), F(float.fromhex(test)), domain))
    return out


def test_covers(test, error):
    """log_rounding_test_covers of log_bounds.hpp in exact arithmetic: the proof run asserts
    it for every stage itself, beside the build's check."""
    return error < F(1, 2 ** 54) * ((test - 1) / test - F(1, 2 ** 51))


def value(bits):
    return F(b2d(bits))


def fast_buckets(table):
    """Each FAST_T row with its bucket's smallest and largest m: (r, t_hi, t_mid, lo, hi)."""
    offset = table.ints["REDUCTION_OFFSET_BITS"]
    shift = table.ints["FAST_INDEX_SHIFT"]
    first_below_one = table.ints["FAST_FIRST_BELOW_ONE"]
    n = len(table.fast_rows)
    out = []
    for i, (r, th, tm) in enumerate(table.fast_rows):
        j = (i - first_below_one) % n
        lo = value(offset + (j << shift))
        hi = value(offset + ((j + 1) << shift) - 1)
        out.append((value(r), value(th), value(tm), F(0), lo, hi))
    return out


def accurate_buckets(table):
    offset = table.ints["REDUCTION_OFFSET_BITS"]
    shift = table.ints["BUCKET_SHIFT"]
    out = []
    for j, (r, th, tm, tl) in enumerate(table.rows):
        lo = value(offset + (j << shift))
        hi = value(offset + ((j + 1) << shift) - 1)
        out.append((value(r), value(th), value(tm), value(tl), lo, hi))
    return out


# ---------------------------------------------------------------------------------------
# Numbers for the tools.

def dyadic(f, up):
    """f as a Gappa dyadic literal, exact when f is dyadic, else rounded outward (80 bits)."""
    if f == 0:
        return "0"
    if f.denominator & (f.denominator - 1) == 0:
        e = f.denominator.bit_length() - 1
        return "%db-%d" % (f.numerator, e)
    magnitude = abs(f).numerator.bit_length() - abs(f).denominator.bit_length()  # ~log2 |f|
    e = 80 - magnitude
    scaled = f * F(2) ** e
    n = -((-scaled.numerator) // scaled.denominator) if up else scaled.numerator // scaled.denominator
    return "%db%d" % (n, -e)


def gappa_interval(lo, hi):
    return "[%s, %s]" % (dyadic(lo, False), dyadic(hi, True))


def sollya_number(f):
    """An exact Sollya expression of a dyadic rational."""
    if f == 0:
        return "0"
    e = f.denominator.bit_length() - 1
    assert f.denominator == 1 << e
    return "(%d * 2^(-%d))" % (f.numerator, e)


def sollya_double(bits):
    return "0x%016X" % bits


def parse_dyadic(text):
    m = re.fullmatch(r"(-?\d+)(?:b(-?\d+))?", text.strip())
    if not m:
        raise ValueError("not a dyadic number: %r" % text)
    n = F(int(m.group(1)))
    return n * F(2) ** int(m.group(2)) if m.group(2) else n


def log2_text(f):
    import math
    if f == 0:
        return "0"
    return "2^%.3f" % (math.log2(f.numerator) - math.log2(f.denominator))


# ---------------------------------------------------------------------------------------
# Facts about the reduction that the cases need, in exact rationals.

LN2_BELOW = F(6931471805, 10 ** 10)  # ln 2 = 0.693147180559945...
LN2_ABOVE = F(6931471806, 10 ** 10)


def log_bounds(lo, hi):
    """An enclosure of log m for m in [lo, hi] (0 < lo <= hi): 1 - 1/m <= log m <= m - 1,
    and log(1 + u) >= u - u^2/2 for u >= 0."""
    def below(m):
        u = m - 1
        return u - u * u / 2 if u >= 0 else 1 - 1 / m

    def above(m):
        return m - 1

    return below(lo), above(hi)


class Case:
    def __init__(self, name, k, th, tm, tl, z, y, exact_table):
        self.name, self.k, self.th, self.tm, self.tl, self.z, self.y = name, k, th, tm, tl, z, y
        self.exact_table = exact_table  # r = 1: the table gives 0 and T = -log 1 = 0
        self.points = []


def exponent_range(table):
    """The least and the largest k of x = 2^k * m over the positive doubles, as the code's
    log_exponent finds them: from the largest finite double, and from the least subnormal
    as log_normalize_subnormal rewrites it."""
    offset = table.ints["REDUCTION_OFFSET_BITS"]

    def k_of(ix):
        d = (ix - offset) % 2 ** 64
        return (d - 2 ** 64 if d >= 2 ** 63 else d) >> 52

    shift = (64 - (1).bit_length()) - (64 - 53)  # countl_zero(1) - 11
    least = ((1 << shift) - (shift << 52)) % 2 ** 64
    return k_of(least), k_of(0x7FEFFFFFFFFFFFFF)


def valuation(f):
    """The 2-adic valuation of a non-zero dyadic rational."""
    n, d = f.numerator, f.denominator
    return (abs(n) & -abs(n)).bit_length() - 1 - (d.bit_length() - 1)


def check_hypotheses(rows, k_range, ln2_hi, ln2_lo, table_name):
    """What the Gappa cases take as hypotheses about the reduction, asserted here in exact
    arithmetic for every bucket, so that no proof rests on the table generator's own checks:
    t_hi on the grid of 2^-42; z = m r - 1 a multiple of 2^-66 and a double for every m of
    the bucket; and the preconditions of the Fast2Sums s + e1 = a + z, s2 + e2 = s + hz and
    yh + yl = s + lo (or s2 + lo), each |first| >= |second|, with generous bounds on the
    second operands (|hz| and |lo| below 2 z^2 + 2 |c| + 2 |e1|)."""
    failures = []
    k_max = max(-k_range[0], k_range[1])
    z_max_all = max(max(abs(r * lo - 1), abs(r * hi - 1)) for r, _, _, _, lo, hi in rows)
    th_max = max(abs(row[1]) for row in rows)
    tm_max = max(abs(row[2]) for row in rows)
    for j, (r, th, tm, _, lo, hi) in enumerate(rows):
        where = "%s row %d" % (table_name, j)
        if (th * F(2) ** 42).denominator != 1:
            failures.append("%s: t_hi is not a multiple of 2^-42" % where)
        # Each bucket lies in one binade of m, so its m are lo + n ulp(m).
        ulp = F(1, 2 ** 53) if hi < 1 else F(1, 2 ** 52)
        z_lo, z_hi = r * lo - 1, r * hi - 1
        z_max = max(abs(z_lo), abs(z_hi))
        g = min(valuation(z_lo) if z_lo else 10 ** 6, valuation(r * ulp))
        if g < -66 or ((lo - 1) / ulp).denominator != 1:
            failures.append("%s: z is not a multiple of 2^-66" % where)
        if z_max > F(2) ** (53 + g):
            failures.append("%s: some z = m r - 1 is not a double" % where)
        if r == 1:
            if th != 0 or tm != 0:
                failures.append("%s: r = 1 with a non-zero logarithm" % where)
            continue  # s = z, c = e1 = 0: every Fast2Sum holds with room
        slack = abs(th) - z_max - F(1, 2 ** 51) * (abs(th) + z_max)
        if not (abs(th) >= z_max and slack >= 2 * z_max ** 2 + 2 * abs(tm)):
            failures.append("%s: |t_hi| is too small for the Fast2Sums with k = 0" % where)
    # k != 0: |a| >= LN2_HI - max |t_hi|.
    a_min = ln2_hi - th_max
    c_max = k_max * abs(ln2_lo) + tm_max
    slack = a_min - z_max_all - F(1, 2 ** 51) * (k_max * ln2_hi + th_max + z_max_all)
    if not (a_min >= z_max_all and slack >= 2 * z_max_all ** 2 + 2 * c_max):
        failures.append("%s: |a| is too small for the Fast2Sums with k != 0" % table_name)
    return failures


def stage_cases(rows, split, k_range):
    """The cases that together cover every positive double for a stage whose table rows are
    rows: (r, t_hi, t_mid, t_lo, smallest m, largest m) per bucket; k_range is the least and
    the largest exponent."""
    zs = [(r * lo - 1, r * hi - 1) for r, _, _, _, lo, hi in rows]
    k_lo, k_hi = k_range
    z_all = (min(z[0] for z in zs), max(z[1] for z in zs))
    th_all = (min(r[1] for r in rows), max(r[1] for r in rows))
    tm_all = (min(r[2] for r in rows), max(r[2] for r in rows))
    tl_all = (min(r[3] for r in rows), max(r[3] for r in rows))
    m_lo = min(r[4] for r in rows)
    m_hi = max(r[5] for r in rows)
    log_lo, _ = log_bounds(m_lo, m_lo)
    _, log_hi = log_bounds(m_hi, m_hi)
    cases = [
        Case("k >= 1", (1, k_hi), th_all, tm_all, tl_all, z_all,
             (LN2_BELOW + log_lo, k_hi * LN2_ABOVE + log_hi), False),
        Case("k <= -1", (k_lo, -1), th_all, tm_all, tl_all, z_all,
             (k_lo * LN2_ABOVE + log_lo, -LN2_BELOW + log_hi), False),
    ]
    # k = 0: y = log m. Rows with r = 1 (next to 1.0) get a relative proof over split z;
    # the others are grouped by the sign and binade of log m, rows near 1.0 one by one.
    groups = {}
    for (r, th, tm, tl, lo, hi), (zlo, zhi) in zip(rows, zs):
        if r == 1:
            if th != 0 or tm != 0 or tl != 0:
                sys.exit("run_proofs: a row with r = 1 has a non-zero logarithm")
            # z = 0 only for x = 1, whose logarithm every stage gives exactly as 0. The
            # smallest other |z| is 2^-53 below 1.0 and 2^-52 above.
            for z in ((zlo, -F(1, 2 ** 53)), (F(1, 2 ** 52), zhi)):
                if z[0] >= z[1]:
                    continue
                for part, points in chunks(z) if split else ((z, []),):
                    case = Case("k = 0, r = 1, z in [%.3g, %.3g]" % (part[0], part[1]), (0, 0),
                                (0, 0), (0, 0), (0, 0), part, None, True)
                    case.points = points
                    cases.append(case)
            continue
        ylo, yhi = log_bounds(lo, hi)
        small = min(abs(ylo), abs(yhi)) if ylo * yhi > 0 else 0
        if small == 0:
            sys.exit("run_proofs: a bucket with r != 1 contains 1.0")
        binade = small.numerator.bit_length() - small.denominator.bit_length()
        key = (ylo > 0, binade if binade >= -8 else (binade, lo))
        groups.setdefault(key, []).append((th, tm, tl, zlo, zhi, ylo, yhi))
    for key, members in sorted(groups.items(), key=lambda kv: (kv[0][0], str(kv[0][1]))):
        cases.append(Case(
            "k = 0, %d row(s), log m in [%.6g, %.6g]" % (
                len(members), float(min(m[5] for m in members)), float(max(m[6] for m in members))),
            (0, 0), *[(min(m[i] for m in members), max(m[i] for m in members)) for i in range(3)],
            (min(m[3] for m in members), max(m[4] for m in members)),
            (min(m[5] for m in members), max(m[6] for m in members)), False))
    return cases, z_all


FINE_SPLIT_ABOVE = F(1, 2 ** 14)  # below, the relative error is far below every bound
CHUNK = 12  # pieces per Gappa run


def split_points(z):
    """Split points of a z range that excludes 0: one per binade below FINE_SPLIT_ABOVE and
    four per binade above, where a relative error within a piece loses at most a factor
    1.25 against the absolute one Gappa computes over it."""
    lo, hi = sorted((abs(z[0]), abs(z[1])))
    sign = 1 if z[0] > 0 else -1
    pts = []
    e = lo.numerator.bit_length() - lo.denominator.bit_length() - 1
    while True:
        base = F(2) ** e
        for n in ((4, 5, 6, 7) if base >= FINE_SPLIT_ABOVE else (4,)):
            p = base * n / 4
            if lo < p < hi:
                pts.append(sign * p)
        if base > hi:
            break
        e += 1
    return sorted(pts)


def chunks(z):
    """z cut into consecutive ranges of at most CHUNK pieces each: (range, inner points)."""
    pts = split_points(z)
    edges = [z[0]] + pts + [z[1]]
    out = []
    for i in range(0, len(edges) - 1, CHUNK):
        part = edges[i:i + CHUNK + 1]
        out.append(((part[0], part[-1]), part[1:-1]))
    return out


# ---------------------------------------------------------------------------------------
# Running the tools.

def run(cmd, stdin_text):
    p = subprocess.run(cmd, input=stdin_text, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def gappa_constants(table):
    lines = []
    for n, bits in enumerate(table.arrays["FAST_Q"]):
        lines.append("Q%d = %s;" % (n, dyadic(value(bits), False)))
    for n, bits in enumerate(table.arrays["ACC_C1"]):
        lines.append("C1_%d = %s;" % (n, dyadic(value(bits), False)))
    c2 = table.arrays["ACC_C2"]
    for n in range(len(c2) // 2):
        lines.append("C2H_%d = %s;" % (n, dyadic(value(c2[2 * n]), False)))
        lines.append("C2L_%d = %s;" % (n, dyadic(value(c2[2 * n + 1]), False)))
    for name, bits in zip(("C3H", "C3M", "C3L"), table.arrays["ACC_C3"]):
        lines.append("%s = %s;" % (name, dyadic(value(bits), False)))
    for name in ("LN2_HI", "LN2_MID", "LN2_LO", "LN2_FAST_LO"):
        lines.append("%s = %s;" % (name, dyadic(value(table.scalars[name]), False)))
    return "\n".join(lines) + "\n"


def symmetric(name, bound):
    return "%s in [-%s, %s]" % (name, dyadic(bound, True), dyadic(bound, True))


def gappa_case_text(template, constants, case, bounds, accurate):
    hyp = [
        "@FIX(k, 0) /\\ k in %s" % gappa_interval(*map(F, case.k)),
        "@FIX(th, -42) /\\ th in %s" % gappa_interval(*case.th),
        "@FLT(tm, 53) /\\ tm in %s" % gappa_interval(*case.tm),
        # z * 2^66 is an integer in every bucket (checked in stage_cases).
        "@FLT(z, 53) /\\ @FIX(z, -66) /\\ z in %s" % gappa_interval(*case.z),
    ]
    zlo, zhi = case.z
    l_max = max(zhi, -zlo / (1 + zlo))  # |log1p(z)| over the case
    if accurate:
        hyp.append("@FLT(tl, 53) /\\ tl in %s" % gappa_interval(*case.tl))
        hyp.append(symmetric("LN2_HI + LN2_MID + LN2_LO - Ln2", bounds["LOG_LN2_ERROR"]))
        for n in range(1, 6):
            hyp.append(symmetric("d%d" % n, bounds["LOG_EXPANSION_TRUNCATION"]))
        rel = bounds["LOG_ACCURATE_POLY_ERROR"]
        if case.exact_table:
            hyp.append(symmetric("(Pz - L) / L", rel) + " /\\ L <> 0")
        else:
            hyp.append(symmetric("Pz - L", rel * l_max))
        table_error = "th + tm + tl - T", bounds["LOG_ACCURATE_TABLE_ERROR"]
    else:
        hyp.append(symmetric("LN2_HI + LN2_FAST_LO - Ln2", bounds["LOG_LN2_FAST_ERROR"]))
        rel = bounds["LOG_FAST_POLY_ERROR"]
        # log_bounds.hpp bounds |p - log1p| / |log1p|; Gappa wants it against p, and absolute.
        hyp.append(symmetric("(L - Mz) / Mz", rel / (1 - rel)))
        hyp.append(symmetric("Mz - L", rel * l_max))
        table_error = "th + tm - T", bounds["LOG_FAST_TABLE_ERROR"]
    if case.exact_table:
        hyp.append("T in [0, 0]")
        split = ("$ z in (%s);" % ", ".join(dyadic(p, False) for p in case.points)
                 if case.points else "")
    else:
        hyp.append(symmetric(*table_error))
        hyp.append("Y in %s" % gappa_interval(*case.y))
        split = ""
    text = template.replace("@HYPOTHESES@", "\n  /\\ ".join(hyp)).replace("@SPLIT@", split)
    return constants + text


def parse_gappa(out):
    """The enclosure of the goal, from the results Gappa proved."""
    if "Results:" not in out:
        return None
    out = out[out.index("Results:"):]
    m = re.search(r"in \[(-?\d+(?:b-?\d+)?)(?: \{[^}]*\})?, (-?\d+(?:b-?\d+)?)(?: \{[^}]*\})?\]", out)
    if not m:
        return None
    return parse_dyadic(m.group(1)), parse_dyadic(m.group(2))


def sollya_prelude(table, z_fast, z_acc):
    lines = ["prec = 400!;", "display = dyadic!;", "verbosity = 0!;"]
    for name in ("LN2_HI", "LN2_MID", "LN2_LO", "LN2_FAST_LO"):
        lines.append("%s = %s;" % (name, sollya_double(table.scalars[name])))
    for name in ("FAST_Q", "ACC_C1", "ACC_C2", "ACC_C3"):
        lines.append("%s = [| %s |];" % (name, ", ".join(sollya_double(b) for b in table.arrays[name])))
    lines.append("ZF = [%s; %s];" % (sollya_number(z_fast[0]), sollya_number(z_fast[1])))
    lines.append("ZA = [%s; %s];" % (sollya_number(z_acc[0]), sollya_number(z_acc[1])))

    def sollya_list(name, items):
        lines.append("%s = [| %s |];" % (name, ", ".join(items)))

    sollya_list("FR", [sollya_double(r) for r, _, _ in table.fast_rows])
    sollya_list("FTH", [sollya_double(t) for _, t, _ in table.fast_rows])
    sollya_list("FTM", [sollya_double(t) for _, _, t in table.fast_rows])
    sollya_list("AR", [sollya_double(r[0]) for r in table.rows])
    sollya_list("ATH", [sollya_double(r[1]) for r in table.rows])
    sollya_list("ATM", [sollya_double(r[2]) for r in table.rows])
    sollya_list("ATL", [sollya_double(r[3]) for r in table.rows])
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------

# Each Sollya result is checked against the constant of log_bounds.hpp of the same name.
SOLLYA_SCRIPTS = ("polynomials.sollya", "tables.sollya")

# The fast stages' scripts and bounds come from the stage objects of log_bounds.hpp (each
# names its model); the accurate stage's two scripts prove LOG_ACCURATE_ERROR.
FAST_SCRIPTS = ("fma_quick.g", "fma_precise.g", "portable_quick.g", "portable_precise.g")
ACCURATE_SCRIPTS = ("accurate.g", "accurate_one.g")


# Scripts whose certificates Coq cannot check with Debian's Gappa, and why (the Gappa proofs
# of their cases still run and hold).
NOT_CERTIFIABLE = {}


def coq_form(script, case, text):
    """The text Gappa certifies for Coq. Gappa's Coq library has no error theorem for the
    portable precise stage's truncation of z to 26 bits (float<26, -1100, zr>): for Coq, zh
    is any value with the truncation's properties, stated as hypotheses: 26 significant
    bits, the sign of z and no larger magnitude (so within z's range), and |zh - z| below
    ulp_26(z) <= 2^-25 |z|. The certificate then proves the bound for every such zh, the
    truncation's among them."""
    if script != "portable_precise.g":
        return text
    line = "zh = top26(z);"
    hyp = re.search(r"@FLT\(z, 53\) /\\ @FIX\(z, -66\) /\\ z in (\[[^\]]*\])", text)
    if line not in text or hyp is None:
        raise SystemExit("run_proofs: portable_precise.g no longer has its split of z")
    gap = F(1, 2 ** 25) * max(abs(case.z[0]), abs(case.z[1]))
    return text.replace(line, "").replace(hyp.group(0), "%s\n  /\\ @FLT(zh, 26) /\\ zh in %s /\\ %s" % (
        hyp.group(0), hyp.group(1), symmetric("zh - z", gap)))
# Scripts whose certificates Gappa writes but coqc cannot check within this machine's means:
# one case of the accurate stage took coqc past 10 GB of memory and 12 minutes without
# finishing. --coq-heavy tries them anyway, one at a time.
TOO_HEAVY = {
    "accurate.g": "coqc needs more than 10 GB for one case's certificate (try --coq-heavy)",
    "accurate_one.g": "coqc needs more than 10 GB for one case's certificate (try --coq-heavy)",
}


def certify(args, jobs, claims, failures, report):
    """Each case's goal stated with the bound it must prove, a Coq certificate of it from
    Gappa (-Bcoq), and the certificate checked by coqc with Flocq and Gappa's Coq library:
    the trust then rests on Coq's kernel rather than on Gappa's engine."""
    import tempfile
    import time
    if not shutil.which(args.coqc):
        failures.append("%s not found (scripts/setup-debian installs coq, libcoq-flocq and "
                        "libcoq-gappa)" % args.coqc)
        return
    chosen, seen = [], set()
    skipped = dict(NOT_CERTIFIABLE)
    if not args.coq_heavy:
        skipped.update(TOO_HEAVY)
    for script, case, text in jobs:
        if script in skipped:
            if script not in seen:
                report.append("%-20s not certified: %s" % (script, skipped[script]))
            seen.add(script)
            continue
        if args.coq == "all" or script not in seen:
            seen.add(script)
            chosen.append((script, case, text))
    workdir = tempfile.mkdtemp(prefix="log_proofs_coq_")

    def check(item):
        n, (script, case, text) = item
        bound = min(b for _, b in claims(script, case))
        goal = re.search(r"-> (.*) in \? \}", text)
        if goal is None:
            return "%s: no goal to state" % script
        stated = coq_form(script, case, text).replace(goal.group(0), "-> %s in [-%s, %s] }" % (
            goal.group(1), dyadic(bound, True), dyadic(bound, True)))
        rc, out, err = run([args.gappa, "-Bcoq"], stated)
        if rc != 0 or "Error" in err:
            return "%s, case %s: no certificate\n%s" % (script, case.name, err[-2000:])
        missing = sorted(set(re.findall(r"UNKNOWN_\w+", out)))
        if missing:
            return "%s, case %s: the certificate uses theorems Gappa's Coq library lacks (%s)" % (
                script, case.name, ", ".join(missing))
        path = os.path.join(workdir, "case_%03d.v" % n)
        with open(path, "w", encoding="utf-8") as f:
            f.write(out)
        started = time.monotonic()
        p = subprocess.run([args.coqc, "-q", path], capture_output=True, text=True, cwd=workdir)
        if p.returncode != 0:
            return "%s, case %s: coqc rejects the certificate\n%s%s" % (
                script, case.name, p.stdout[-2000:], p.stderr[-2000:])
        return time.monotonic() - started

    # The accurate stage's certificates (with --coq-heavy) are checked one at a time, after
    # the others.
    started = time.monotonic()
    light = [(n, c) for n, c in enumerate(chosen) if c[0] not in ACCURATE_SCRIPTS]
    heavy = [(n, c) for n, c in enumerate(chosen) if c[0] in ACCURATE_SCRIPTS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcome = dict(zip([n for n, _ in light], pool.map(check, light)))
    for n, c in heavy:
        outcome[n] = check((n, c))
    results = [outcome[n] for n in range(len(chosen))]
    shutil.rmtree(workdir, ignore_errors=True)
    checked = 0
    for (script, case, _), result in zip(chosen, results):
        if isinstance(result, str):
            failures.append(result)
        else:
            checked += 1
            if args.verbose or args.coq == "sample":
                report.append("%-20s %-44s coqc %.1f s" % (script, case.name, result))
    report.append("Coq accepts %d of %d certificates (%.0f s on %d processes)" % (
        checked, len(chosen), time.monotonic() - started, args.jobs))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument("--gappa", default="gappa")
    ap.add_argument("--sollya", default="sollya")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--only", action="append", default=[], metavar="SCRIPT",
                    help="run only the named scripts (repeatable)")
    ap.add_argument("--coq", choices=("none", "sample", "all"), default="none",
                    help="also have Gappa write a Coq certificate of each case's bound (sample: "
                         "the first case of each script) and check it with coqc")
    ap.add_argument("--coqc", default="coqc")
    ap.add_argument("--coq-heavy", action="store_true",
                    help="with --coq, also check the accurate stage's certificates, which need "
                         "more memory than most machines have")
    ap.add_argument("--table", metavar="FILE",
                    help="read the tables from FILE instead of numeric/log_table.hpp, to check "
                         "that a table the proofs do not support fails")
    ap.add_argument("--bound", action="append", default=[], metavar="NAME=VALUE",
                    help="take VALUE (a hex float) for a bound of log_bounds.hpp, to check "
                         "that a bound the proofs do not support fails")
    args = ap.parse_args()

    table = Table(read(args.table or os.path.join(args.source, "numeric", "log_table.hpp")))
    bounds_text = read(os.path.join(args.source, "numeric", "log_bounds.hpp"))
    bounds = read_bounds(bounds_text)
    stages = read_stages(bounds_text)
    if len(stages) != bounds_text.count("inline constexpr log_stage "):
        sys.exit("run_proofs: cannot read every log_stage object of log_bounds.hpp")
    for item in args.bound:
        name, _, text = item.partition("=")
        if name not in bounds:
            sys.exit("run_proofs: no bound %s in log_bounds.hpp" % name)
        bounds[name] = F(float.fromhex(text))
    for stage in stages:
        stage.error = bounds[stage.name]
    wanted = lambda script: not args.only or script in args.only
    for tool in (args.gappa, args.sollya):
        if not shutil.which(tool):
            sys.exit("run_proofs: %s not found (scripts/setup-debian installs it)" % tool)
    failures = []
    report = []
    # Every fast model proves the bound of at least one stage that covers the whole range of
    # k, and every stage's test covers its bound.
    for script in FAST_SCRIPTS:
        if not any(st.model == script and not st.nonzero_k for st in stages):
            failures.append("%s: no stage object of log_bounds.hpp names it" % script)
    for stage in stages:
        if stage.model not in FAST_SCRIPTS:
            failures.append("%s names %s, which is not a fast stage's model" % (stage.name, stage.model))
        if not test_covers(stage.test, stage.error):
            failures.append("%s: the test %s does not cover the bound %s" % (
                stage.name, stage.test, log2_text(stage.error)))

    k_range = exponent_range(table)
    ln2_hi = value(table.scalars["LN2_HI"])
    failures += check_hypotheses(fast_buckets(table), k_range, ln2_hi,
                                 value(table.scalars["LN2_FAST_LO"]), "FAST_T")
    failures += check_hypotheses(accurate_buckets(table), k_range, ln2_hi,
                                 value(table.scalars["LN2_MID"]), "ROWS")
    report.append("reduction: k in [%d, %d]; t_hi on 2^-42, z exact and every Fast2Sum's "
                  "precondition checked in every bucket" % k_range)
    fast_cases, z_fast = stage_cases(fast_buckets(table), True, k_range)
    accurate_cases, z_acc = stage_cases(accurate_buckets(table), False, k_range)

    # Sollya: certified figures, each against the bound of the same name.
    prelude = sollya_prelude(table, z_fast, z_acc)
    for script in filter(wanted, SOLLYA_SCRIPTS):
        rc, out, err = run([args.sollya, "--nocolor"], prelude + read(os.path.join(HERE, script)))
        results = dict(re.findall(r"^RESULT (LOG_\w+) (\S+)$", out, re.M))
        if rc != 0 or not results or "error" in err.lower():
            failures.append("%s did not run: %s%s" % (script, out[-2000:], err[-2000:]))
            continue
        for name, text in sorted(results.items()):
            try:
                certified = parse_dyadic(text)
            except ValueError:
                failures.append("%s: %s is not a certified figure: %s" % (script, name, text))
                continue
            bound = bounds.get(name)
            ok = bound is not None and certified <= bound
            report.append("%-20s %-28s certified %s  bound %s  %s" % (
                script, name, log2_text(certified), log2_text(bound) if bound else "missing",
                "ok" if ok else "FAILS"))
            if not ok:
                failures.append("%s: %s = %s is not below the code's bound" % (script, name, text))

    # Gappa: every case of every stage.
    constants = gappa_constants(table)
    jobs = []
    for script in filter(wanted, FAST_SCRIPTS + ACCURATE_SCRIPTS):
        accurate = script in ACCURATE_SCRIPTS
        template = read(os.path.join(HERE, script))
        for case in accurate_cases if accurate else fast_cases:
            # The accurate stage's bucket of 1.0 has a script of its own.
            if accurate and case.exact_table != script.endswith("_one.g"):
                continue
            jobs.append((script, case, gappa_case_text(template, constants, case, bounds, accurate)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = list(pool.map(lambda job: run([args.gappa], job[2]), jobs))
    # What each case must stay below: every stage object its script proves, the k != 0 ones
    # in the cases away from k = 0 only.
    def claims(script, case):
        if script in ACCURATE_SCRIPTS:
            return [("LOG_ACCURATE_ERROR", bounds.get("LOG_ACCURATE_ERROR"))]
        return [(st.name, st.error) for st in stages if st.model == script and
                (not st.nonzero_k or not case.k[0] <= 0 <= case.k[1])]
    worst = {}
    for (script, case, text), (rc, out, err) in zip(jobs, outcomes):
        case_name = case.name
        enclosure = parse_gappa(out + err) if rc == 0 else None
        # A hint whose two sides differ would make the proof unsound: refuse it.
        if "not trivially equal" in err or "Error" in err:
            enclosure = None
        if enclosure is None:
            failures.append("%s, case %s: not proved\n%s%s" % (script, case_name, out, err))
            if args.verbose:
                sys.stderr.write(text)
            continue
        proved = max(abs(enclosure[0]), abs(enclosure[1]))
        for bound_name, bound in claims(script, case):
            if bound is None or proved > bound:
                failures.append("%s, case %s: proves %s, above %s = %s" % (
                    script, case_name, log2_text(proved), bound_name,
                    log2_text(bound) if bound else "missing"))
            key = (script, bound_name)
            worst[key] = max(worst.get(key, F(0)), proved)
        if args.verbose:
            report.append("%-20s %-44s %s" % (script, case_name, log2_text(proved)))
    for (script, bound_name), proved in worst.items():
        report.append("%-20s %-28s proved    %s  bound %s" % (
            script, bound_name, log2_text(proved), log2_text(bounds[bound_name])))

    if args.coq != "none":
        certify(args, jobs, claims, failures, report)

    print("\n".join(report))
    if failures:
        print("\n".join("FAILED: " + f for f in failures), file=sys.stderr)
        return 1
    print("every proof holds (%d Gappa cases)" % len(jobs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
