#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a large, deterministic mcn eval input for the cross-ISA identity test.

Every argument is a bit pattern, so no decimal parsing takes part and each line names its
inputs exactly. The lines cover power on every path (random patterns, moderate numbers,
bases near 1, whole and huge exponents, results near the subnormal range, special values),
log (random patterns, near 1, subnormals, the published hard cases when given),
exp_guarded and scale_by_pow2 around their limits, and the math error dispatcher: every
tag in every precision with random records, a hook value now and then, in every mode.

    make_input.py LINES SEED ERROR_TABLE [HARD_CASES_FILE] > input.mcn

ERROR_TABLE is matherror/error_table.hpp, whose rows give each tag's precision.
"""
import math
import random
import re
import struct
import sys

SPECIALS = [
    0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x8000000000000001,
    0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x3FE0000000000000, 0xBFE0000000000000,
    0x3FEFFFFFFFFFFFFF, 0x3FF0000000000000, 0x3FF0000000000001, 0xBFF0000000000000,
    0x4000000000000000, 0xC000000000000000, 0x41DFFFFFFFC00000, 0x41E0000000000000,
    0xC1E0000000000000, 0x4086232BDD7ABCD2, 0x40862E42FEFA39EF, 0xC0874910D52D3051,
    0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000,
    0xFFF8000000000000, 0x7FF4000000000001, 0xFFF0000000000001, 0x7FF8000000000123,
]
PRECISIONS = {"f32": "f", "f64": "d", "f80": "l"}
MODES = [-1, 0, 1, 2, 3, 4, 7]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def h(b):
    return "0x%016x" % b


class Generator:
    def __init__(self, seed, tags, hard_cases):
        self.r = random.Random(seed)
        self.tags = tags
        self.hard = hard_cases

    def pattern(self):
        return self.r.getrandbits(64)

    def double(self):
        """A double of one of several kinds, as bits."""
        r = self.r
        kind = r.randrange(8)
        if kind == 0:
            return self.pattern()
        if kind == 1:
            return r.choice(SPECIALS)
        if kind == 2:
            return bits(r.uniform(-40.0, 40.0))
        if kind == 3:
            return bits(1.0 + r.uniform(-2.0 ** -20, 2.0 ** -20))
        if kind == 4:
            return r.getrandbits(52) | (r.getrandbits(1) << 63)  # subnormal or zero
        if kind == 5:
            return bits(math.ldexp(r.uniform(0.5, 1.0), r.randrange(-1100, 1024)))
        if kind == 6:
            return bits(float(r.randrange(-2 ** 31, 2 ** 31)))
        return bits(r.uniform(-1e10, 1e10))

    def exponent(self):
        r = self.r
        kind = r.randrange(6)
        if kind == 0:
            return bits(float(r.randrange(-1100, 1100)))  # whole numbers, the squaring path
        if kind == 1:
            return bits(r.choice([-1.0, 1.0]) * r.uniform(2.0 ** 31, 2.0 ** 40))  # large
        if kind == 2:
            return bits(r.uniform(-2.0 ** -200, 2.0 ** -200))  # tiny
        if kind == 3:
            return bits(r.choice([0.5, -0.5, 1.5, 2.5, -1074.5, 1023.5, 1024.5]))
        return self.double()

    def power(self):
        r = self.r
        x = self.double()
        y = self.exponent() if r.randrange(2) else self.double()
        if r.randrange(8) == 0:
            # A base near 1 with an exponent that takes the result near the limits.
            x = bits(1.0 + r.uniform(-2.0 ** -10, 2.0 ** -10))
            y = bits(r.uniform(-8e5, 8e5))
        return "power %s %s" % (h(x), h(y))

    def log(self):
        r = self.r
        if self.hard and r.randrange(16) == 0:
            return "log %s" % h(r.choice(self.hard))
        return "log %s" % h(self.double())

    def exp_guarded(self):
        r = self.r
        if r.randrange(2):
            return "exp_guarded %s" % h(bits(r.uniform(-760.0, 720.0)))
        return "exp_guarded %s" % h(self.double())

    def scale(self):
        r = self.r
        n = r.choice([r.randrange(-2200, 2200), r.randrange(-2 ** 31, 2 ** 31)])
        return "scale_by_pow2 %s %d" % (h(self.double()), n)

    def error(self):
        r = self.r
        # One tag past the table now and then: the dispatcher ignores it.
        tag = r.randrange(len(self.tags) + 1)
        p = self.tags[tag] if tag < len(self.tags) else None
        p = p or r.choice("fdl")
        if p == "f":
            values = ["0x%08x" % r.getrandbits(32) for _ in range(3)]
        elif p == "d":
            values = [h(self.double()) for _ in range(3)]
        else:
            values = ["0x%04x%016x" % (r.getrandbits(16), r.getrandbits(64)) for _ in range(3)]
        line = "error %d %s %s" % (tag, p, " ".join(values))
        if r.randrange(4) == 0:
            width = {"f": 8, "d": 16, "l": 20}[p]
            line += " 0x%0*x" % (width, r.getrandbits(width * 4))
        return line

    def lines(self, count):
        r = self.r
        makers = [self.power] * 6 + [self.log] * 3 + [self.exp_guarded, self.scale] + [self.error] * 2
        for i in range(count):
            if i % 997 == 0:
                yield "mode %d" % r.choice(MODES)
            yield r.choice(makers)()


def read_tags(path):
    """Each tag's precision letter from the table's rows; None for an untyped row."""
    text = open(path).read()
    tags = {}
    for tag, prec in re.findall(r'^\s*\{(\d+),\s*"[^"]*",\s*(f32|f64|f80)\b', text, re.M):
        tags[int(tag)] = PRECISIONS[prec]
    for tag, prec in re.findall(r'^\s*unnamed\((\d+),\s*(\w+)', text, re.M):
        tags[int(tag)] = PRECISIONS.get(prec)
    if sorted(tags) != list(range(len(tags))) or len(tags) < 200:
        sys.exit("make_input.py: %s does not hold the rows in tag order" % path)
    return [tags[t] for t in range(len(tags))]


def read_hard_cases(path):
    cases = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            word = line.split()[0]
            try:
                cases.append(bits(float.fromhex(word)) if "p" in word else bits(float(word)))
            except ValueError:
                continue
    return cases


def main():
    count = int(sys.argv[1])
    seed = int(sys.argv[2])
    tags = read_tags(sys.argv[3])
    hard = read_hard_cases(sys.argv[4]) if len(sys.argv) > 4 else []
    out = sys.stdout
    out.write("# mcn eval input for the cross-ISA identity test: %d requests, seed %d\n" % (count, seed))
    for line in Generator(seed, tags, hard).lines(count):
        out.write(line)
        out.write("\n")


if __name__ == "__main__":
    main()
