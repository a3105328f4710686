#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds subproject/, which adds the tree with add_subdirectory and builds both examples
# against the targets it gets, and runs them: the subproject use works as the package does.
# The parent chooses no build type, and every object of the tree still compiles with the
# Release flags; a parent that names a build type gets that one's flags instead.
#
#   check_subproject.sh SOURCE WORK GENERATOR C_COMPILER
set -euo pipefail
src=$1 work=$2 generator=$3 cc=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
configure() {
  cmake -S "$here/subproject" -B "$1" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
    -DQODX4471_SOURCE_DIR="$src" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${@:2}"
}
if ! { configure "$work/none" && cmake --build "$work/none"; } >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log"
  echo "FAIL: the tree does not build as a subproject"
  exit 1
fi
"$work/none/numeric_example" | diff -u "$here/numeric_example.expected" -
"$work/none/host_example" | grep -q '^handler: .*continued' \
  || { echo "FAIL: host_example of the subproject build"; exit 1; }

configure "$work/debug" -DCMAKE_BUILD_TYPE=Debug >"$work/debug.log" 2>&1 \
  || { cat "$work/debug.log"; exit 1; }

# Every compile command of an object in the tree's own binary folder carries the flags of
# the build type it must have, whole, and none carries the other's.
python3 - "$work" <<'PY'
import json, re, shlex, sys
work = sys.argv[1]
def cache(folder, name):
    with open(f"{work}/{folder}/CMakeCache.txt") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"FAIL: {name} not in the {folder} cache")
failed = False
for folder, want_type, other_type in (("none", "RELEASE", "DEBUG"), ("debug", "DEBUG", "RELEASE")):
    def output(c):
        words = shlex.split(c["command"])
        return words[words.index("-o") + 1] if "-o" in words else ""
    commands = [c for c in json.load(open(f"{work}/{folder}/compile_commands.json"))
                if output(c).startswith("qodx4471/")]
    if not commands:
        sys.exit(f"FAIL: no object of the tree in the {folder} build")
    for c in commands:
        lang = "CXX" if re.search(r"\.(cpp|cc)$", c["file"]) else "C" if c["file"].endswith(".c") else None
        if lang is None:
            continue
        words = shlex.split(c["command"])
        want = shlex.split(cache(folder, f"CMAKE_{lang}_FLAGS_{want_type}"))
        other = set(shlex.split(cache(folder, f"CMAKE_{lang}_FLAGS_{other_type}"))) - set(want)
        if not all(w in words for w in want) or any(w in words for w in other):
            print(f"FAIL: {folder}: {c['file']} compiles without {' '.join(want)}: {c['command']}")
            failed = True
sys.exit(1 if failed else 0)
PY
rm -rf "$work"
