# SPDX-License-Identifier: MIT
# The FMA variant's quick stage (and the AVX2 and AVX-512 lanes, which run the same
# operations), from the exact reduced argument z to yh + yl.
#
# The driver prepends the constants read from numeric/log_table.hpp and fills in the
# hypotheses of one case (a range of k, of table rows and of z). Names in capitals are
# exact reals; lower-case names are the doubles of the code.
@rnd = float<ieee_64, ne>;

# fused(k, LN2_HI, t_hi): Gappa proves it exact (k an integer, t_hi a multiple of 2^-42).
a = rnd(k * LN2_HI + th);
s = rnd(a + z);
# Fast2Sum: e1 is the exact error of s (|a| >= |z| or a = 0, checked by the generator).
e1 = (a + z) - s;
z2 = rnd(z * z);
q01 = rnd(Q1 * z + Q0);
q23 = rnd(Q3 * z + Q2);
q24 = rnd(Q4 * z2 + q23);
q = rnd(q24 * z2 + q01);
w = rnd(q * z - 0.5);
c = rnd(k * LN2_FAST_LO + tm);
ce = rnd(c + e1);
lo = rnd(z2 * w + ce);
# Fast2Sum: yh + yl == s + lo exactly (|s| >= |lo|).
Yhl = s + lo;

# The same polynomial in exact arithmetic, grouped like the code's evaluation.
Z2 = z * z;
Q = (Q4 * Z2 + (Q3 * z + Q2)) * Z2 + (Q1 * z + Q0);
Mz = z + Z2 * (Q * z - 0.5);
# log x = k ln 2 - log r + log1p(z), with T = -log r and L = log1p(z).
Y = k * Ln2 + T + L;

{ @HYPOTHESES@
  -> (Yhl - Y) / Y in ? }

Yhl - Y -> (a - (k * LN2_HI + th)) + (lo - (z2 * w + ce)) + (z2 * w - Z2 * (Q * z - 0.5))
           + (ce - (c + e1)) + (c - (k * LN2_FAST_LO + tm))
           + k * (LN2_HI + LN2_FAST_LO - Ln2) + (th + tm - T) + (Mz - L);
L -> Mz + ((L - Mz) / Mz) * Mz { Mz <> 0 };
@SPLIT@
