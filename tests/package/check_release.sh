#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures a release preset in a folder of its own with this build's SOURCE_DATE_EPOCH,
# recording every package the configure looks for: none of the test stack (GoogleTest,
# Google Benchmark, MPFR) may be among them. Then builds it, packs it, and compares the
# archive byte for byte with the one this build packs.
#
#   check_release.sh PRESET SOURCE BUILD WORK ARCHIVE EPOCH
set -euo pipefail
preset=$1 src=$2 build=$3 work=$4 archive=$5 epoch=$6
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"

export MCN_FIND_LOG=$work/found.log
: >"$MCN_FIND_LOG"
if ! (cd "$src" && SOURCE_DATE_EPOCH=$epoch cmake --preset "$preset" -B "$work/build" \
    -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES="$here/find_log.cmake") >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL: the $preset preset does not configure"
  exit 1
fi
echo "packages looked for: $(tr '\n' ' ' <"$MCN_FIND_LOG")"
if grep -Eix 'gtest|googletest|benchmark|mpfr|gmp' "$MCN_FIND_LOG"; then
  echo "FAIL: the $preset configure looks for the test stack"
  exit 1
fi
if grep -Eq '^(GTest|benchmark|MPFR)[_A-Za-z]*:' "$work/build/CMakeCache.txt"; then
  echo "FAIL: the $preset cache names the test stack"
  exit 1
fi

cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
(cd "$work/build" && cpack -B "$work/release") >"$work/release.log"
(cd "$build" && cpack -B "$work/tested") >"$work/tested.log"
if ! cmp "$work/release/$archive" "$work/tested/$archive"; then
  echo "FAIL: the $preset archive differs from the tested build's"
  cmake -E tar tvf "$work/release/$archive" >"$work/release.list"
  cmake -E tar tvf "$work/tested/$archive" | diff "$work/release.list" - || true
  exit 1
fi
(cd "$work/release" && sha256sum -c "$archive.sha256")
echo "identical: $archive from $preset and from the tested build"
rm -rf "$work"
