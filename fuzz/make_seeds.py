#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed is a named input from the boundaries the targets care about; the fuzzer mutates
outward from them. Run it after changing the lists below and commit its output with it.
Files that the fuzzer found and that were added by hand (crash reproducers) are left alone.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def d(v):
    """A double as its 8 little-endian bytes; a str is taken as hex bits."""
    if isinstance(v, str):
        return struct.pack("<Q", int(v, 16))
    return struct.pack("<d", v)


def i32(v):
    return struct.pack("<i", v)


INF = float("inf")
NAN_Q = "7ff8000000000000"
NAN_S = "7ff0000000000001"
NEG_NAN = "fff8000000000001"

# power: x, y, optional shaping byte (0 raw, 1 whole y, 2 short y and positive x, 3 x near 1).
POWER = {
    "zero_zero": d(0.0) + d(0.0),
    "negzero_neg3": d(-0.0) + d(-3.0),
    "zero_nan": d(0.0) + d(NAN_Q),
    "nan_zero": d(NAN_S) + d(0.0),
    "two_three": d(2.0) + d(3.0),
    "neg2_three": d(-2.0) + d(3.0),
    "neginf_neg3": d(-INF) + d(-3.0),
    "neg1_int_max": d(-1.0) + d(2147483647.0),
    "ten_neg2": d(10.0) + d(-2.0),
    "ten_400": d(10.0) + d(400.0),
    "ten_400.5": d(10.0) + d(400.5),
    "ten_neg400.5": d(10.0) + d(-400.5),
    "tiny_neg1.5": d(1e-300) + d(-1.5),
    "neg2_half": d(-2.0) + d(0.5),
    "neg2_3e9": d(-2.0) + d(3e9),
    "neg2_inf": d(-2.0) + d(INF),
    "neg2_int_min": d(-2.0) + d(-2147483648.0),
    "neg3_nan": d(-3.0) + d(NAN_Q),
    "two_1e10": d(2.0) + d(1e10),
    "two_inf": d(2.0) + d(INF),
    "half_neginf": d(0.5) + d(-INF),
    "inf_3e9": d(INF) + d(3e9),
    "half_1e10": d(0.5) + d(1e10),
    "one_3e9": d(1.0) + d(3e9),
    "one_inf": d(1.0) + d(INF),
    "nan_3e9": d(NEG_NAN) + d(3e9),
    "two_half": d(2.0) + d(0.5),
    "two_neghalf": d(2.0) + d(-0.5),
    "inf_2.5": d(INF) + d(2.5),
    "one_nan": d(1.0) + d(NAN_S),
    "nan_2.5": d(NAN_S) + d(2.5),
    "two_1023.5": d(2.0) + d(1023.5),
    "two_1024.5": d(2.0) + d(1024.5),
    "two_neg1074.5": d(2.0) + d(-1074.5),
    "two_neg1075.5": d(2.0) + d(-1075.5),
    "denorm_half": d("0000000000000001") + d(0.5),
    "denorm_1.5": d("0000000000000001") + d(1.5),
    "two_2147483646.5": d(2.0) + d(2147483646.5),
    "two_2147483647.5": d(2.0) + d(2147483647.5),
    "three_0.3": d(3.0) + d(0.3),
    "edge_1024": d(2.0) + d("408fffffffffffff"),
    "worst_ulp": d("14e0ff97ba3b81a1") + d("3f47ad4e37049286"),
    "over_one_ulp": d("7a11d06b9419ff57") + d("bf9560a361d38da7"),
    "marker_x_large_y": d("ffffd10000000000") + d("ff00000000010001"),
    "whole_shaped": d(1.0000001) + d("0000000000000400") + b"\x01",
    "short_shaped": d(3.0) + d("8000000000000005") + b"\x02",
    "near1_shaped": d("3ff0000000000123") + d(1e9) + b"\x03",
}

# exp: x, then n for scale_by_pow2.
EXP = {
    "zero": d(0.0) + i32(0),
    "negzero": d(-0.0) + i32(5),
    "tiny": d(1e-20) + i32(-1),
    "one": d(1.0) + i32(1023),
    "minus_one": d(-1.0) + i32(1024),
    "half": d(0.5) + i32(-1022),
    "seven_hundred": d(700.0) + i32(-1024),
    "below_power_limit": d(709.7827128933839) + i32(2000),
    "power_limit": d("40862e42fefa39ef") + i32(3),
    "limit": d("40862e42fefa3a24") + i32(-2047),
    "above_limit": d(709.7827128934) + i32(-2),
    "huge": d(1e300) + i32(2147483647),
    "underflow_limit": d("c086232bdd76683c") + i32(-2147483648),
    "below_underflow": d(-708.39641850001) + i32(1),
    "neginf": d(-INF) + i32(-1),
    "inf": d(INF) + i32(-1),
    "nan": d(NAN_S) + i32(-3),
    "denorm": d("000fffffffffffff") + i32(1),
    "min_denorm": d("0000000000000001") + i32(1074),
}


# matherror: tag selector (0x80: take the tag as is, else modulo 232), tag, mode selector
# (0..4: -1, 0, 1, 2, 3; 5: the raw mode that follows), raw mode, flags (1: arg2 is arg1,
# 2: the hooks replace retval), then 10 bytes each of arg1, [arg2], result, replacement.
MODE_SEL = {-1: 0, 0: 1, 1: 2, 2: 3, 3: 4}


def v(bits, width=8):
    """A value of 10 bytes: a float or double pattern, or an x87 (significand, sign_exp)."""
    if isinstance(bits, tuple):
        return struct.pack("<QH", bits[0], bits[1])
    return struct.pack("<QH", bits, 0)


def me(tag, mode, x, r, replacement=None, y=None, raw_tag=False):
    sel = 0x80 if raw_tag else 0
    mode_sel = MODE_SEL.get(mode, 5)
    flags = (0 if y is not None else 1) | (2 if replacement is not None else 0)
    out = bytes([sel]) + struct.pack("<I", tag) + bytes([mode_sel]) + struct.pack("<i", mode)
    out += bytes([flags]) + v(x) + (v(y) if y is not None else b"") + v(r)
    return out + v(replacement if replacement is not None else 0)


D_ZERO, D_NEG_INF, D_NAN = 0, 0xFFF0000000000000, 0xFFF8000000000000
D_SEVEN, D_NEG5, D_NEG2 = 0x401C000000000000, 0xC014000000000000, 0xC000000000000000
L_NEG2 = (0x8000000000000000, 0xC000)
MATHERROR = {f"log0_mode{m}": me(2, m, D_ZERO, D_NEG_INF) for m in (-1, 0, 1, 2, 3)}
MATHERROR.update({
    "log_neg_mode3": me(3, 3, D_NEG2, D_NAN),
    "log_neg_mode2": me(3, 2, D_NEG2, D_NAN),
    "exp_under_d_mode3": me(15, 3, D_ZERO, D_SEVEN),
    "exp_under_l_mode3": me(13, 3, L_NEG2, (0x8000000000000000, 0x4001)),
    "exp_under_f_mode3": me(17, 3, 0x3F800000, 0x40E00000),
    "tag225": me(225, 1, D_ZERO, D_SEVEN, raw_tag=True),
    "tag_max": me(0xFFFFFFFF, 3, D_ZERO, D_SEVEN, raw_tag=True),
    "mode5_log0": me(2, 5, D_ZERO, D_NEG_INF),
    "log0_mode1_hook7": me(2, 1, D_ZERO, D_NEG_INF, replacement=D_SEVEN),
    "atanh_mode0_hook": me(131, 0, D_NEG2, D_NAN, replacement=D_ZERO),
    "atanhl_mode1_hook": me(129, 1, L_NEG2, (0xC000000000000000, 0xFFFF), replacement=L_NEG2),
    "atanhf_sing_mode0": me(134, 0, 0x3F800000, 0x7F800000, replacement=0),
    "pow_over_nan_x": me(24, 1, D_NAN, D_SEVEN, y=D_NEG2),
    "pow_over_neg_r": me(24, 2, D_ZERO, D_NEG5),
    "powl_over_negzero": me(18, 1, (0, 0x8000), (0, 0)),
    "sinh_zero_x": me(127, 0, D_ZERO, D_SEVEN),
    "sinhf_nan_x": me(128, 1, 0x7FC00000, 0),
    "scalbl_under_neg": me(52, 2, L_NEG2, (0, 0)),
    "pow_domain_mode0": me(26, 0, D_NEG2, D_SEVEN, y=0x3FE0000000000000),
    "pow_domain_mode1": me(26, 1, D_NEG2, D_SEVEN, y=0x3FE0000000000000),
    "powf_domain_mode1": me(32, 1, 0xC0000000, 0x40E00000, y=0x3F000000),
    "pow_x_mode0": me(23, 0, (0x8000000000000001, 0x7FFF), (0, 0x3FFF), y=(0, 0x8000)),
    "tloss_mode3": me(68, 3, L_NEG2, L_NEG2),
    "unnamed40_mode0": me(40, 0, D_ZERO, D_SEVEN),
    "unnamed150_mode2": me(150, 2, D_ZERO, D_SEVEN),
    "unnamed147_mode3": me(147, 3, D_ZERO, D_SEVEN),
    "unnormal_scalbl": me(51, 0, (0x4000000000000000, 0xBFFF), (0, 0)),
})


# eval: a chunk size byte (0: the whole stream at once), then the stream.
def ev(chunk, text):
    return bytes([chunk]) + text.encode()


EVAL = {
    "power": ev(0, "power 2 3\npower 0x4000000000000000 0x3fe0000000000000\n"),
    "hex_float": ev(3, "power 0x1p1 0x1.0p-1\npower -0x1p1 3\n"),
    "extremes": ev(0, "exp_guarded -inf\npower 1 0x7ff0000000000001\nlog -inf\n"),
    "blanks_crlf": ev(1, "  power\t2   3  \r\n\n   \n# power 2 3\n  # c\n"),
    "no_newline": ev(0, "scale_by_pow2 1 2147483647"),
    "modes": ev(5, "mode 1\nlog 0 7.0\nmode 0\nlog -0\nmode -2147483648\nlog 0\n"),
    "error_l": ev(0, "mode 1\nerror 129 l 0x3fff8000000000000000 0x3fff8000000000000000 "
                     "0x7fff8000000000000000 0x00000000000000000000\n"),
    "error_f": ev(7, "mode 0\nerror 4 f 0x00000000 0x00000000 0x12345678 0x3f800000\n"),
    "error_big_tag": ev(0, "error 4294967295 f 0x00000001 0x00000002 0x00000003\n"),
    "bad_lines": ev(0, "frobnicate 1\npower 2\npower x y\nmode 99999999999\n\x01\xff\n"),
    "long_line": ev(200, "power " + "1" * 5000 + " 2\n# " + "c" * 5000 + "\npower 2 3\n"),
}

# log: x.
LOG = {
    "one": d(1.0),
    "zero": d(0.0),
    "negzero": d(-0.0),
    "minus_one": d(-1.0),
    "neginf": d(-INF),
    "inf": d(INF),
    "snan": d(NAN_S),
    "neg_nan": d(NEG_NAN),
    "min_denorm": d("0000000000000001"),
    "max_denorm": d("000fffffffffffff"),
    "min_normal": d("0010000000000000"),
    "largest": d("7fefffffffffffff"),
    "below_one": d("3fefffffffffffff"),
    "above_one": d("3ff0000000000001"),
    "e": d(2.718281828459045),
}

# power_array: a placement byte (where the pairs start among served filler pairs, 0 to 63),
# a shaping byte (bit 0 positive x, bit 1 short y with a fraction, bit 2 x in [1, 2)), then
# x, y pairs.
def pairs(place, how, *xy):
    return bytes([place, how]) + b"".join(d(x) + d(y) for x, y in xy)


POWER_ARRAY = {
    "served": pairs(0, 0, (3.0, 0.3), (0.1, -2.5), (10.0, 30.5), (1.5, 1e-20)),
    "raises_in_order": pairs(5, 0, (2.0, 1e10), (-2.0, 0.5), (3.0, 0.3), (-2.0, NAN_Q)),
    "landmarks": pairs(13, 0, (0.0, 0.0), (-0.0, -3.0), (1.0, 2.5), (INF, 2.5), (INF, 0.5),
                      (NAN_S, 1.5), (2.0, NAN_S), (NEG_NAN, -0.5), (2.0, 2147483646.5)),
    "subnormal_x": pairs(31, 0, ("0000000000000001", 0.5), ("0000000000000f00", -0.5),
                         ("000fffffffffffff", 1.5), ("0010000000000000", 2.5)),
    "z_limits": pairs(63, 0, (2.0, 1020.5), (2.0, -1020.5), (2.0, 1021.5), (2.0, -1021.5),
                      (2.0, 1023.5), (2.0, 1024.5), (2.0, -1073.5), (2.0, -1075.5),
                      (1e-300, -1.5), (10.0, -400.5)),
    "interval_splits": pairs(7, 0, ("3ff3988effffffff", 0.3), ("3ff3988f00000000", 0.3),
                             ("3ffbb679ffffffff", -0.3), ("3ffbb67a00000000", -0.3)),
    "shaped": pairs(40, 7, *[(float(i), float(-i)) for i in range(1, 40)]),
    "whole_y": pairs(9, 0, (3.0, 10.0), (-2.0, 3.0), (0.1, -2.0), (NAN_S, 5.0), (-INF, -3.0),
                     (1.0000001, 2147483647.0), (2.0, -1074.0), ("0000000000000001", 2.0)),
    "large_y": pairs(21, 0, (1.0000001, 3e9), (0.9999999, -5e9), (1.0, INF), (2.0, 1e10),
                     (0.5, 1e10), (INF, -3e9), ("0000000000000001", -3e9), (1.000001, 7.1e8),
                     (1.00000024, 3e9), (0.99999976, 3e9), (1.000000236, 3e9)),
}


def args(place, how, *xs):
    return bytes([place, how]) + b"".join(d(x) for x in xs)


# log_array: a placement byte, a shaping byte, arguments.
LOG_ARRAY = {
    "served": args(0, 0, 3.0, 0.1, 10.0, 1.5, 1e300, 1e-300, 0.75, 2.0),
    "reports_in_order": args(5, 0, 2.0, -1.0, 3.0, 0.0, -0.0, 5.0, "fff0000000000000", 7.0),
    "landmarks": args(13, 0, 1.0, INF, NAN_Q, NAN_S, NEG_NAN, "0000000000000001",
                     "000fffffffffffff", "0010000000000000", "7fefffffffffffff"),
    "near_one": args(31, 2, *[1.0 + i * 2.0 ** -40 for i in range(-20, 20)]),
    "subnormals": args(63, 5, *[float(i) for i in range(1, 30)]),
    "hard_cases": args(7, 0, "3fefffffffffffff", "3ff0000000000001", "6fd000000000001f",
                       "27ffffffffffffe1", "31e000000000005f", "4e00000000000021"),
}

# info: module files. The crafted fixtures and the built modules are written at build time
# (support/info_seeds.cpp); these are the headers that stop early.
ELF_HEAD = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9) + struct.pack("<HHI", 3, 62, 1)
INFO = {
    "elf_magic": b"\x7fELF",
    "mz_magic": b"MZ",
    "elf_header_no_phdrs": ELF_HEAD + bytes(64 - len(ELF_HEAD)),
    "elf_class_32": b"\x7fELF" + bytes([1, 1, 1]) + bytes(57),
    "pe_no_signature": b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"NE\0\0" + bytes(20),
    "pe_lfanew_huge": b"MZ" + bytes(0x3A) + struct.pack("<I", 0xFFFFFFF0),
}

TARGETS = {"power": POWER, "power_array": POWER_ARRAY, "log": LOG, "log_array": LOG_ARRAY,
           "exp": EXP, "matherror": MATHERROR, "eval": EVAL, "info": INFO}


def main():
    for target, seeds in TARGETS.items():
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
