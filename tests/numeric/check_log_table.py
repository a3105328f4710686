#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Regenerates the logarithm's table with its generator and fails when the committed
numeric/log_table.hpp says anything else: the table is what the script writes, never a hand
edit, and the script still writes what the code was proven with.

The two are compared token by token, so the layout the formatter gives the committed file
(line breaks, alignment, comments moved or wrapped) does not count; the format check owns
that. A comment counts by its words, a run of comments as one.

Usage: check_log_table.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

TOKEN = re.compile(r"""//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\w+(?:'\w+)*|\S""", re.S)


def tokens(text):
    """The tokens of a C++ text, each comment as its words, consecutive comments joined."""
    out = []
    for t in TOKEN.findall(text):
        if t.startswith("//") or t.startswith("/*"):
            words = " ".join(t.removeprefix("//").removeprefix("/*").removesuffix("*/").split())
            if out and out[-1][0] == "comment":
                out[-1] = ("comment", f"{out[-1][1]} {words}".strip())
            else:
                out.append(("comment", words))
        else:
            out.append(("code", t))
    return out


def main():
    src = sys.argv[1]
    table = os.path.join(src, "numeric", "log_table.hpp")
    fresh = subprocess.run([sys.executable, os.path.join(src, "numeric", "log_table_gen.py")],
                           check=True, capture_output=True, text=True).stdout
    with open(table) as f:
        committed = f.read()
    want, got = tokens(fresh), tokens(committed)
    for i, (w, g) in enumerate(zip(want, got)):
        if w != g:
            print(f"FAIL: numeric/log_table.hpp differs from what numeric/log_table_gen.py "
                  f"writes at token {i}:\n  written:   {' '.join(t for _, t in want[i:i + 8])}"
                  f"\n  committed: {' '.join(t for _, t in got[i:i + 8])}")
            return 1
    if len(want) != len(got):
        print(f"FAIL: numeric/log_table.hpp has {len(got)} tokens, the generator writes "
              f"{len(want)}")
        return 1
    print("numeric/log_table.hpp is what numeric/log_table_gen.py writes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
