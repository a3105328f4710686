#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the operations of a fast stage's Gappa model as C++, for the test that checks the
model against the code (tests/numeric/log_model_test.cpp).

    proofs/log/model_to_cpp.py OUT MODEL.g [MODEL.g ...] [--mutant MODEL.g:NAME]

Each model's assignments, up to `Yhl = a + b;` (the stage's exact sum), become one function
NAME_model(in, e) that evaluates them as the model states them: every rnd(...) and top26(...)
rounds the exact value of its argument once (binary64 to nearest even; 26 bits toward zero),
and every other expression is exact. The functions return the model's yh = RN(a + b) and yl
= a + b - yh, which the test compares bit for bit with the code's. --mutant also writes the
model with the rounding of assignment NAME dropped, as NAME_dropped_model: the test shows
that the comparison catches it.
"""

import os
import re
import sys

# The model's names for the code's inputs and constants.
INPUTS = {"k": "in.k", "th": "in.th", "tm": "in.tm", "z": "in.z",
          "LN2_HI": "t::LN2_HI", "LN2_FAST_LO": "t::LN2_FAST_LO"}
for i in range(5):
    INPUTS["Q%d" % i] = "t::FAST_Q[%d]" % i
ROUNDINGS = {"rnd": "round_binary64", "top26": "truncate_26"}

TOKEN = re.compile(r"\s*(?:(\d+(?:\.\d+)?(?:b-?\d+)?)|([A-Za-z_]\w*)|(.))")


def tokens(text):
    out = []
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            break
        pos = m.end()
        if m.group(1):
            out.append(("num", m.group(1)))
        elif m.group(2):
            out.append(("name", m.group(2)))
        elif m.group(3).strip():
            out.append(("op", m.group(3)))
    return out


class Emitter:
    """Three-address code over the evaluator's exact temporaries."""

    def __init__(self, drop=None):
        self.lines, self.n, self.names, self.drop = [], 0, {}, drop

    def temp(self):
        self.n += 1
        return self.n - 1

    def parse(self, toks):
        self.toks, self.i = toks, 0
        r = self.sum()
        if self.i != len(self.toks):
            raise SystemExit("model_to_cpp: cannot read %r" % toks)
        return r

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else (None, None)

    def sum(self):
        a = self.product()
        while self.peek() in (("op", "+"), ("op", "-")):
            op = self.toks[self.i][1]
            self.i += 1
            b = self.product()
            t = self.temp()
            self.lines.append("e.%s(%d, %d, %d);" % ("add" if op == "+" else "sub", t, a, b))
            a = t
        return a

    def product(self):
        a = self.unary()
        while self.peek() == ("op", "*"):
            self.i += 1
            b = self.unary()
            t = self.temp()
            self.lines.append("e.mul(%d, %d, %d);" % (t, a, b))
            a = t
        return a

    def unary(self):
        if self.peek() == ("op", "-"):
            self.i += 1
            a = self.unary()
            t = self.temp()
            self.lines.append("e.neg(%d, %d);" % (t, a))
            return t
        return self.atom()

    def atom(self):
        kind, text = self.peek()
        self.i += 1
        if kind == "num":
            t = self.temp()
            if "b" in text:
                mant, exp = text.split("b")
                self.lines.append("e.set(%d, std::ldexp(%s.0, %s));" % (t, mant, exp))
            else:
                self.lines.append("e.set(%d, %s);" % (t, text))
            return t
        if kind == "op" and text == "(":
            r = self.sum()
            self.expect(")")
            return r
        if kind == "name" and text in ROUNDINGS:
            self.expect("(")
            a = self.sum()
            self.expect(")")
            t = self.temp()
            self.lines.append("e.%s(%d, %d);" % (ROUNDINGS[text], t, a))
            return t
        if kind == "name":
            if text in self.names:
                return self.names[text]
            if text in INPUTS:
                t = self.temp()
                self.lines.append("e.set(%d, %s);" % (t, INPUTS[text]))
                self.names[text] = t
                return t
            raise SystemExit("model_to_cpp: unknown name %s" % text)
        raise SystemExit("model_to_cpp: unexpected %r" % text)

    def expect(self, op):
        if self.peek() != ("op", op):
            raise SystemExit("model_to_cpp: expected %s" % op)
        self.i += 1


def translate(path, drop=None):
    text = open(path, encoding="utf-8").read()
    body = text.split("{", 1)[0]
    e = Emitter(drop)
    done = False
    for line in body.splitlines():
        line = line.split("#", 1)[0].strip()
        m = re.fullmatch(r"([A-Za-z_]\w*)\s*=\s*(.*);", line)
        if not m or line.startswith("@"):
            continue
        name, expr = m.groups()
        if name == "Yhl":
            parts = re.fullmatch(r"(\w+)\s*\+\s*(\w+)", expr.strip())
            if not parts:
                raise SystemExit("model_to_cpp: %s: Yhl is not a sum of two names" % path)
            e.lines.append("return e.two_sum(%d, %d);" % (
                e.names[parts.group(1)], e.names[parts.group(2)]))
            done = True
            break
        if name[0].isupper():
            continue  # exact reals of the proof, not operations of the code
        if name == drop:
            m2 = re.fullmatch(r"rnd\((.*)\)", expr.strip())
            if not m2:
                raise SystemExit("model_to_cpp: %s is not rounded in %s" % (drop, path))
            expr = m2.group(1)
        e.names[name] = e.parse(tokens(expr))
    if not done:
        raise SystemExit("model_to_cpp: %s has no Yhl = a + b" % path)
    return e


def main():
    args = sys.argv[1:]
    out, models, mutants = args[0], [], []
    i = 1
    while i < len(args):
        if args[i] == "--mutant":
            mutants.append(args[i + 1].split(":"))
            i += 2
        else:
            models.append(args[i])
            i += 1
    parts = ["// Written by proofs/log/model_to_cpp.py from the Gappa models: do not edit.\n"]
    for path, drop in [(m, None) for m in models] + [(m, d) for m, d in mutants]:
        name = os.path.basename(path)[:-2] + ("_%s_dropped" % drop if drop else "")
        e = translate(path, drop)
        parts.append("inline model_sum %s_model(const model_inputs& in, model_evaluator& e) {\n"
                     "  e.reserve(%d);\n%s\n}\n" % (
                         name, e.n, "\n".join("  " + l for l in e.lines)))
    text = "\n".join(parts)
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
