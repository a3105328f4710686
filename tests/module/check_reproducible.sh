#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows product twice from scratch in two folders with one SOURCE_DATE_EPOCH
# and a fixed zone: the two DLLs, and the two release archives that carry them with mcn.exe
# and the numeric library, must be byte for byte equal, and the build time text must name
# that instant.
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export SOURCE_DATE_EPOCH=1766400000 TZ=UTC
for n in 1 2; do
  cmake -S "$src" -B "$work/b$n" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DMCN_BUILD_TESTS=OFF >"$work/configure$n.log" 2>&1
  cmake --build "$work/b$n" >"$work/build$n.log" 2>&1
  (cd "$work/b$n" && cpack >"$work/package$n.log" 2>&1)
done
cmp "$work/b1/qodx4471.dll" "$work/b2/qodx4471.dll"
cmp "$work/b1/qodx4471-4.71-windows-x86_64.zip" "$work/b2/qodx4471-4.71-windows-x86_64.zip"
grep -q '"Mon Dec 22 10:40:00 UTC 2025"' "$work/b1/generated/mcn/build_config.hpp" \
  || { echo "FAIL: build time text does not name SOURCE_DATE_EPOCH"; exit 1; }
grep -q '"Dec 22 2025"' "$work/b1/generated/mcn/build_config.hpp" \
  || { echo "FAIL: build date text does not name SOURCE_DATE_EPOCH"; exit 1; }
echo "identical: qodx4471.dll $(sha256sum "$work/b1/qodx4471.dll" | cut -c1-16)," \
  "qodx4471-4.71-windows-x86_64.zip $(sha256sum "$work/b1/qodx4471-4.71-windows-x86_64.zip" | cut -c1-16)"
rm -rf "$work"
