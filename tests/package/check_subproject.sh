#!/usr/bin/env bash
# Builds subproject/, which adds the tree with add_subdirectory and builds both examples
# against the targets it gets, and runs them: the subproject use works as the package does.
#
#   check_subproject.sh SOURCE WORK GENERATOR C_COMPILER
set -euo pipefail
src=$1 work=$2 generator=$3 cc=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
if ! { cmake -S "$here/subproject" -B "$work" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
    -DQODX4471_SOURCE_DIR="$src" && cmake --build "$work"; } >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log"
  echo "FAIL: the tree does not build as a subproject"
  exit 1
fi
"$work/numeric_example" | diff -u "$here/numeric_example.expected" -
"$work/host_example" | grep -q '^handler: .*continued' \
  || { echo "FAIL: host_example of the subproject build"; exit 1; }
rm -rf "$work"
