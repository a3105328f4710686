# SPDX-License-Identifier: MIT
# The accurate stage in the bucket of 1.0 (k = 0, r = 1): the table and k ln 2 add
# nothing (the expansion drops zero components), so the triple is log1p(z) truncated once
# more, and log x = log1p(z). Proved relative to log x, for z of either sign.
#
# The driver prepends the constants read from numeric/log_table.hpp and fills in the
# hypotheses of one case. Names in capitals are exact reals; lower-case names are the
# doubles of the code. Two-products (Dekker, no operand near underflow), TwoSum and
# Fast2Sum (|s.hi| >= |s.lo|) are exact and written as exact sums; each expansion step
# (mul_add, and the final sum) is exact up to the truncation of the compressed expansion to
# its three largest components, a relative error d1 .. d5 bounded by a hypothesis.
@rnd = float<ieee_64, ne>;

# Degrees 15 down to 10 in double: q = c_n + z q.
q5 = C1_5;
q4 = rnd(C1_4 + rnd(z * q5));
q3 = rnd(C1_3 + rnd(z * q4));
q2 = rnd(C1_2 + rnd(z * q3));
q1 = rnd(C1_1 + rnd(z * q2));
q0 = rnd(C1_0 + rnd(z * q1));
A5 = C1_5;
A4 = C1_4 + z * A5;
A3 = C1_3 + z * A4;
A2 = C1_2 + z * A3;
A1 = C1_1 + z * A2;
A0 = C1_0 + z * A1;

# Degrees 9 down to 4 in double-double (h, l), starting from (q0, 0): two_prod(z, h),
# its low part plus z l, two_sum with the coefficient's high part, its low part plus (the
# product's low part plus the coefficient's low part), Fast2Sum.
h6 = q0;
l6 = 0;
B6 = A0;
rz5 = rnd(z * l6);
ph5 = rnd(z * h6);
pl5 = rnd((z * h6 - ph5) + rz5);
sh5 = rnd(C2H_5 + ph5);
t5 = rnd(pl5 + C2L_5);
sl5 = rnd(((C2H_5 + ph5) - sh5) + t5);
h5 = rnd(sh5 + sl5);
l5 = (sh5 + sl5) - h5;
B5 = (C2H_5 + C2L_5) + z * B6;
rz4 = rnd(z * l5);
ph4 = rnd(z * h5);
pl4 = rnd((z * h5 - ph4) + rz4);
sh4 = rnd(C2H_4 + ph4);
t4 = rnd(pl4 + C2L_4);
sl4 = rnd(((C2H_4 + ph4) - sh4) + t4);
h4 = rnd(sh4 + sl4);
l4 = (sh4 + sl4) - h4;
B4 = (C2H_4 + C2L_4) + z * B5;
rz3 = rnd(z * l4);
ph3 = rnd(z * h4);
pl3 = rnd((z * h4 - ph3) + rz3);
sh3 = rnd(C2H_3 + ph3);
t3 = rnd(pl3 + C2L_3);
sl3 = rnd(((C2H_3 + ph3) - sh3) + t3);
h3 = rnd(sh3 + sl3);
l3 = (sh3 + sl3) - h3;
B3 = (C2H_3 + C2L_3) + z * B4;
rz2 = rnd(z * l3);
ph2 = rnd(z * h3);
pl2 = rnd((z * h3 - ph2) + rz2);
sh2 = rnd(C2H_2 + ph2);
t2 = rnd(pl2 + C2L_2);
sl2 = rnd(((C2H_2 + ph2) - sh2) + t2);
h2 = rnd(sh2 + sl2);
l2 = (sh2 + sl2) - h2;
B2 = (C2H_2 + C2L_2) + z * B3;
rz1 = rnd(z * l2);
ph1 = rnd(z * h2);
pl1 = rnd((z * h2 - ph1) + rz1);
sh1 = rnd(C2H_1 + ph1);
t1 = rnd(pl1 + C2L_1);
sl1 = rnd(((C2H_1 + ph1) - sh1) + t1);
h1 = rnd(sh1 + sl1);
l1 = (sh1 + sl1) - h1;
B1 = (C2H_1 + C2L_1) + z * B2;
rz0 = rnd(z * l1);
ph0 = rnd(z * h1);
pl0 = rnd((z * h1 - ph0) + rz0);
sh0 = rnd(C2H_0 + ph0);
t0 = rnd(pl0 + C2L_0);
sl0 = rnd(((C2H_0 + ph0) - sh0) + t0);
h0 = rnd(sh0 + sl0);
l0 = (sh0 + sl0) - h0;
B0 = (C2H_0 + C2L_0) + z * B1;

# Degrees 3, 2, 1 and the factor z in expansions, each truncated to three doubles.
v3 = ((C3H + C3M + C3L) + z * (h0 + l0)) * (1 + d1);
v2 = (-0.5 + z * v3) * (1 + d2);
v1 = (1 + z * v2) * (1 + d3);
p = (z * v1) * (1 + d4);
P3 = (C3H + C3M + C3L) + z * B0;
P2 = -0.5 + z * P3;
P1 = 1 + z * P2;
Pz = z * P1;

Yhl = p * (1 + d5);

{ @HYPOTHESES@
  -> (Yhl - L) / L in ? }

(Yhl - L) / L -> ((p - L) / L) + d5 * (1 + (p - L) / L) { L <> 0 };
(p - L) / L -> ((p - Pz) / Pz) * (1 + (Pz - L) / L) + (Pz - L) / L { Pz <> 0, L <> 0 };
(p - Pz) / Pz -> ((v1 - P1) / P1) + d4 * (v1 / P1) { z <> 0, P1 <> 0 };
h6 + l6 - B6 -> h6 - B6;
h5 + l5 - B5 -> (sl5 - (((C2H_5 + ph5) - sh5) + t5)) + (t5 - (pl5 + C2L_5))
    + (pl5 - ((z * h6 - ph5) + rz5)) + (rz5 - z * l6) + z * (h6 + l6 - B6);
h4 + l4 - B4 -> (sl4 - (((C2H_4 + ph4) - sh4) + t4)) + (t4 - (pl4 + C2L_4))
    + (pl4 - ((z * h5 - ph4) + rz4)) + (rz4 - z * l5) + z * (h5 + l5 - B5);
h3 + l3 - B3 -> (sl3 - (((C2H_3 + ph3) - sh3) + t3)) + (t3 - (pl3 + C2L_3))
    + (pl3 - ((z * h4 - ph3) + rz3)) + (rz3 - z * l4) + z * (h4 + l4 - B4);
h2 + l2 - B2 -> (sl2 - (((C2H_2 + ph2) - sh2) + t2)) + (t2 - (pl2 + C2L_2))
    + (pl2 - ((z * h3 - ph2) + rz2)) + (rz2 - z * l3) + z * (h3 + l3 - B3);
h1 + l1 - B1 -> (sl1 - (((C2H_1 + ph1) - sh1) + t1)) + (t1 - (pl1 + C2L_1))
    + (pl1 - ((z * h2 - ph1) + rz1)) + (rz1 - z * l2) + z * (h2 + l2 - B2);
h0 + l0 - B0 -> (sl0 - (((C2H_0 + ph0) - sh0) + t0)) + (t0 - (pl0 + C2L_0))
    + (pl0 - ((z * h1 - ph0) + rz0)) + (rz0 - z * l1) + z * (h1 + l1 - B1);
v3 - P3 -> z * (h0 + l0 - B0) + d1 * ((C3H + C3M + C3L) + z * (h0 + l0));
v2 - P2 -> z * (v3 - P3) + d2 * (-0.5 + z * v3);
v1 - P1 -> z * (v2 - P2) + d3 * (1 + z * v2);
@SPLIT@
