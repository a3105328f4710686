#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Windows build into a fresh prefix and builds msvc/msvc_host.c as an MSVC-ABI
# toolchain does (clang for x86_64-pc-windows-msvc, lld-link), without a C runtime or a
# Windows SDK: once through the import library qodx4471_numeric.lib, beside the DLL, and
# once with the static library. Each imports what it must and nothing else, and runs under
# Wine with every check passing.
#
#   check_msvc_host.sh BUILD WORK CLANG LLD_LINK DLLTOOL OBJDUMP RUN
set -euo pipefail
build=$1 work=$2 clang=$3 lld_link=$4 dlltool=$5 objdump=$6 run=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

cd "$work"
"$clang" --target=x86_64-pc-windows-msvc -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror \
  -I"$prefix/include" -c "$here/msvc/msvc_host.c" -o msvc_host.obj
"$dlltool" -m i386:x86-64 -d "$here/msvc/kernel32.def" -l kernel32.lib
link() {
  "$lld_link" /nologo /nodefaultlib /entry:msvc_host_main /subsystem:console "/out:$1" \
    msvc_host.obj "$2" kernel32.lib
}
link msvc_host.exe "$prefix/lib/qodx4471_numeric.lib"
link msvc_host_static.exe "$prefix/lib/libqodx4471_numeric.a"
cp "$prefix/bin/qodx4471_numeric.dll" .

imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort | tr '\n' ' '; }
[ "$(imports msvc_host.exe)" = "KERNEL32.dll qodx4471_numeric.dll " ] \
  || { echo "FAIL: msvc_host.exe imports from $(imports msvc_host.exe)"; exit 1; }
[ "$(imports msvc_host_static.exe)" = "KERNEL32.dll " ] \
  || { echo "FAIL: msvc_host_static.exe imports from $(imports msvc_host_static.exe)"; exit 1; }

for program in msvc_host msvc_host_static; do
  if ! $run "./$program.exe" | tr -d '\r' >"$program.out" \
    || ! grep -Eq '^msvc host: [0-9]+ checks passed$' "$program.out"; then
    cat "$program.out"
    echo "FAIL: $program.exe"
    exit 1
  fi
  echo "$program.exe: $(cat "$program.out")"
done
cd / && rm -rf "$work"
