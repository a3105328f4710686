# SPDX-License-Identifier: MIT
# The portable variant's precise stage, from the exact reduced argument z to yh + yl.
#
# The code evaluates on zi = z * 2^66 with the coefficients and constants scaled by powers
# of two to match; no operation is near underflow or overflow in either form, so each
# gives its unscaled counterpart's bits times a power of two and the proof follows the
# unscaled operations. The driver prepends the constants read from numeric/log_table.hpp and
# fills in the hypotheses of one case. Names in capitals are exact reals; lower-case names
# are the doubles of the code.
@rnd = float<ieee_64, ne>;
@top26 = float<26, -1100, zr>;

# k * LN2_HI and its sum with t_hi: Gappa proves both exact.
a = rnd(rnd(k * LN2_HI) + th);
s = rnd(a + z);
# Fast2Sum: e1 is the exact error of s (|a| >= |z| or a = 0, checked by the generator).
e1 = (a + z) - s;
# zh: the top 26 significant bits of z (its low 27 bits cleared); zl = z - zh exactly.
zh = top26(z);
zl = z - zh;
hz = rnd(rnd(zh * -0.5) * zh);
s2 = rnd(s + hz);
# Fast2Sum: |s| >= |hz| (the generator checks |t_hi| - |z| >= 2 z^2; s = z when a = 0).
e2 = (s + hz) - s2;
lz = rnd(rnd(zl * -0.5) * rnd(z + zh));
z2 = rnd(z * z);
z3 = rnd(z2 * z);
z5 = rnd(z3 * z2);
q01 = rnd(Q0 + rnd(Q1 * z));
q24 = rnd(rnd(Q2 + rnd(Q3 * z)) + rnd(z2 * Q4));
p = rnd(rnd(z3 * q01) + rnd(z5 * q24));
c = rnd(rnd(k * LN2_FAST_LO) + tm);
r1 = rnd(c + lz);
r2 = rnd(r1 + e1);
rest = rnd(r2 + p);
lo = rnd(rest + e2);
# Fast2Sum: yh + yl == s2 + lo exactly (|s2| >= |lo|).
Yhl = s2 + lo;

# The same polynomial in exact arithmetic, grouped like the code's evaluation.
Z2 = z * z;
Mz = z + Z2 * -0.5 + (Z2 * z) * (Q0 + Q1 * z) + (Z2 * z * Z2) * ((Q2 + Q3 * z) + Z2 * Q4);
# log x = k ln 2 - log r + log1p(z), with T = -log r and L = log1p(z).
Y = k * Ln2 + T + L;

{ @HYPOTHESES@
  -> (Yhl - Y) / Y in ? }

Yhl - Y -> (a - (k * LN2_HI + th)) + (hz - (zh * -0.5) * zh) + (lz - (zl * -0.5) * (z + zh))
           + (lo - (rest + e2)) + (rest - (r2 + p)) + (r2 - (r1 + e1)) + (r1 - (c + lz))
           + (c - (k * LN2_FAST_LO + tm))
           + (p - ((Z2 * z) * (Q0 + Q1 * z) + (Z2 * z * Z2) * ((Q2 + Q3 * z) + Z2 * Q4)))
           + k * (LN2_HI + LN2_FAST_LO - Ln2) + (th + tm - T) + (Mz - L);
L -> Mz + ((L - Mz) / Mz) * Mz { Mz <> 0 };
@SPLIT@
