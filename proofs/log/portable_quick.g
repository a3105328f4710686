# SPDX-License-Identifier: MIT
# The portable variant's quick stage (and the SSE2 lanes, which run the same operations on
# the same z), from the exact reduced argument z to yh + yl.
#
# The driver prepends the constants read from numeric/log_table.hpp and fills in the
# hypotheses of one case (a range of k, of table rows and of z). Names in capitals are
# exact reals; lower-case names are the doubles of the code.
@rnd = float<ieee_64, ne>;

# k * LN2_HI and its sum with t_hi: Gappa proves both exact.
a = rnd(rnd(k * LN2_HI) + th);
s = rnd(a + z);
# Fast2Sum: e1 is the exact error of s (|a| >= |z| or a = 0, checked by the generator).
e1 = (a + z) - s;
z2 = rnd(z * z);
q01 = rnd(Q0 + rnd(Q1 * z));
q24 = rnd(rnd(Q2 + rnd(Q3 * z)) + rnd(Q4 * z2));
q = rnd(q01 + rnd(q24 * z2));
z3 = rnd(z2 * z);
hz = rnd(z2 * -0.5);
c = rnd(rnd(k * LN2_FAST_LO) + tm);
ce = rnd(c + e1);
h1 = rnd(ce + hz);
p = rnd(z3 * q);
lo = rnd(h1 + p);
# Fast2Sum: yh + yl == s + lo exactly (|s| >= |lo|).
Yhl = s + lo;

# The same polynomial in exact arithmetic, grouped like the code's evaluation.
Z2 = z * z;
Q = (Q0 + Q1 * z) + ((Q2 + Q3 * z) + Q4 * Z2) * Z2;
Mz = z + Z2 * -0.5 + Z2 * z * Q;
# log x = k ln 2 - log r + log1p(z), with T = -log r and L = log1p(z).
Y = k * Ln2 + T + L;

{ @HYPOTHESES@
  -> (Yhl - Y) / Y in ? }

Yhl - Y -> (a - (k * LN2_HI + th)) + (lo - (h1 + p)) + (h1 - (ce + hz)) + (ce - (c + e1))
           + (c - (k * LN2_FAST_LO + tm)) + (hz - Z2 * -0.5) + (p - Z2 * z * Q)
           + k * (LN2_HI + LN2_FAST_LO - Ln2) + (th + tm - T) + (Mz - L);
L -> Mz + ((L - Mz) / Mz) * Mz { Mz <> 0 };
@SPLIT@
