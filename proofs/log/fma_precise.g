# SPDX-License-Identifier: MIT
# The FMA variant's precise stage, from the exact reduced argument z to yh + yl.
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
nz = rnd(z * -0.5);
hz = rnd(nz * z);
# fused(nz, z, -hz): the error of a rounded product is a double, so the FMA is exact.
ehz = nz * z - hz;
s2 = rnd(s + hz);
# Fast2Sum: |s| >= |hz| (the generator checks |t_hi| - |z| >= 2 z^2; s = z when a = 0).
e2 = (s + hz) - s2;
z2 = rnd(z * z);
q01 = rnd(Q1 * z + Q0);
q23 = rnd(Q3 * z + Q2);
q24 = rnd(Q4 * z2 + q23);
q = rnd(q24 * z2 + q01);
z3 = rnd(z2 * z);
p = rnd(z3 * q + ehz);
c = rnd(k * LN2_FAST_LO + tm);
ce = rnd(c + e1);
l2 = rnd(ce + p);
lo = rnd(l2 + e2);
# Fast2Sum: yh + yl == s2 + lo exactly (|s2| >= |lo|).
Yhl = s2 + lo;

# The same polynomial in exact arithmetic, grouped like the code's evaluation.
Z2 = z * z;
Q = (Q4 * Z2 + (Q3 * z + Q2)) * Z2 + (Q1 * z + Q0);
Mz = z + Z2 * -0.5 + Z2 * z * Q;
# log x = k ln 2 - log r + log1p(z), with T = -log r and L = log1p(z).
Y = k * Ln2 + T + L;

{ @HYPOTHESES@
  -> (Yhl - Y) / Y in ? }

Yhl - Y -> (a - (k * LN2_HI + th)) + (nz - z * -0.5) * z + (lo - (l2 + e2)) + (l2 - (ce + p))
           + (ce - (c + e1)) + (c - (k * LN2_FAST_LO + tm)) + (p - (z3 * q + ehz))
           + (z3 * q - Z2 * z * Q)
           + k * (LN2_HI + LN2_FAST_LO - Ln2) + (th + tm - T) + (Mz - L);
L -> Mz + ((L - Mz) / Mz) * Mz { Mz <> 0 };
@SPLIT@
