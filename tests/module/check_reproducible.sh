#!/usr/bin/env bash
# Builds the Windows module twice from scratch with one SOURCE_DATE_EPOCH and a fixed zone;
# the two DLLs must be byte for byte equal, and the build time text must name that instant.
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export SOURCE_DATE_EPOCH=1766400000 TZ=UTC
for n in 1 2; do
  cmake -S "$src" -B "$work/b$n" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DMCN_BUILD_TESTS=OFF -DMCN_BUILD_TOOLS=OFF >"$work/configure$n.log" 2>&1
  cmake --build "$work/b$n" --target qodx4471 >"$work/build$n.log" 2>&1
done
cmp "$work/b1/qodx4471.dll" "$work/b2/qodx4471.dll"
grep -q '"Mon Dec 22 10:40:00 UTC 2025"' "$work/b1/generated/mcn/build_config.hpp" \
  || { echo "FAIL: build time text does not name SOURCE_DATE_EPOCH"; exit 1; }
grep -q '"Dec 22 2025"' "$work/b1/generated/mcn/build_config.hpp" \
  || { echo "FAIL: build date text does not name SOURCE_DATE_EPOCH"; exit 1; }
echo "identical: $(sha256sum "$work/b1/qodx4471.dll" | cut -c1-16)"
rm -rf "$work"
