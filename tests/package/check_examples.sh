#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks it as a host team receives it: the
# numeric libraries' global symbols are exactly the API of its header (check_symbols.cmake);
# both examples, a host whose globals carry our internal names and the parts of one process
# that share the shared library (parts/, on Windows also a host DLL linking the static one)
# configure and build out of tree against that prefix alone (for Windows with the toolchain
# file the package ships; for Windows and AArch64 Linux with the toolchain file the package
# ships), run (under Wine for Windows, qemu-aarch64 for AArch64) and print what they must; on
# Linux the numeric example is also built through the package's pkg-config file, shared and
# static. The versions of the headers, the library and mcn agree.
#
#   check_examples.sh linux|linux-aarch64|windows SOURCE BUILD WORK GENERATOR C_COMPILER NM
#                     OBJDUMP READELF VERSION [RUN]
set -euo pipefail
platform=$1 src=$2 build=$3 work=$4 generator=$5 cc=$6 nm=$7 objdump=$8 readelf=$9
version=${10} run=${11:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

# The notices agree with the MIT licence beside them.
if grep -i 'all rights reserved' "$prefix/share/doc/qodx4471/NOTICE" \
  || ! grep -q 'MIT License' "$prefix/share/doc/qodx4471/NOTICE"; then
  echo "FAIL: the NOTICE does not state the MIT licence alone"
  exit 1
fi

cmake -DCOMPILER="$cc" -DNM="$nm" -DOBJDUMP="$objdump" -DREADELF="$readelf" -DPREFIX="$prefix" \
  -DPLATFORM="${platform%-aarch64}" -DVERSION="$version" -P "$here/check_symbols.cmake"

if [ "$platform" = windows ]; then
  consumer=(-DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/qodx4471/mingw-w64-x86_64.cmake")
  exe=.exe
elif [ "$platform" = linux-aarch64 ]; then
  consumer=(-DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/qodx4471/aarch64-linux-gnu.cmake")
  exe=
else
  consumer=(-DCMAKE_C_COMPILER="$cc")
  exe=
fi

# Only the prefix: no package registry, nothing from the environment's search paths.
for project in "$src/examples/host" "$src/examples/numeric" "$here/names" "$here/parts"; do
  name=$(basename "$project")
  if ! cmake -S "$project" -B "$work/$name" -G "$generator" "${consumer[@]}" \
      -Dqodx4471_DIR="$prefix/lib/cmake/qodx4471" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
      -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
      >"$work/$name-configure.log" 2>&1 \
    || ! cmake --build "$work/$name" >"$work/$name-build.log" 2>&1; then
    cat "$work/$name-configure.log" "$work/$name-build.log" 2>/dev/null
    echo "FAIL: $project does not build against the installed package"
    exit 1
  fi
done
if grep -i 'warning' "$work/names-build.log"; then
  echo "FAIL: the host with our internal names links with a diagnostic"
  exit 1
fi

# Runs a program of a project in its own folder, where the host finds the module.
run_program() {
  local dir=$1 program=$2
  (cd "$dir" && $run "./$program$exe") | tr -d '\r'
}

run_program "$work/numeric" numeric_example >"$work/numeric.out"
if ! diff -u "$here/numeric_example.expected" "$work/numeric.out"; then
  echo "FAIL: numeric_example prints other bits than expected"
  exit 1
fi

# Both sides of every clashing name keep their meaning, and the versions agree.
run_program "$work/names" names_host >"$work/names.out" || { cat "$work/names.out"; exit 1; }
read -r _ header_version library_release <"$work/names.out"
mcn_output=$(cd "$prefix/bin" && $run "./mcn$exe" --version | tr -d '\r')
mcn_version=$(head -n 1 <<<"$mcn_output")
grep -E -q '^numeric variants: (sse2|avx2|avx512|neon)$' <<<"$(sed -n 2p <<<"$mcn_output")" \
  || { echo "FAIL: mcn --version names no numeric variant: $mcn_output"; exit 1; }
want="mcn $header_version, release $library_release"
if [ "$mcn_version" != "$want" ] \
  || [ "$header_version" != "$(sed -n 's/^Version: //p' "$prefix/lib/pkgconfig/qodx4471.pc")" ]; then
  echo "FAIL: versions disagree: mcn says '$mcn_version', the headers and library '$want'"
  exit 1
fi

# One exception handler serves the program and its part through the shared library.
run_program "$work/parts" parts_host >"$work/parts.out" || { cat "$work/parts.out"; exit 1; }
if [ "$platform" = windows ]; then
  # The host DLL runs with the compiler's runtime inside it: it imports none of its DLLs.
  if "$objdump" -p "$work/parts/static_part.dll" | grep -Ei 'DLL Name: .*(gcc|stdc|pthread)'; then
    echo "FAIL: a host DLL built with the shipped toolchain file needs the mingw runtime's DLLs"
    exit 1
  fi
  run_program "$work/parts" static_part_loader >>"$work/parts.out" \
    || { cat "$work/parts.out"; exit 1; }
fi
cat "$work/parts.out"

# A build without CMake takes the same library through pkg-config: the shared one, or the
# static one when the program links statically.
if [ "$platform" != windows ]; then
  pc() { PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config "$@" qodx4471; }
  example=$src/examples/numeric/numeric_example.c
  # shellcheck disable=SC2046  # pkg-config answers with a list of options
  "$cc" -std=c11 -Wall -Wextra -Werror "$example" -o "$work/numeric_pc" $(pc --cflags --libs)
  # shellcheck disable=SC2046
  "$cc" -std=c11 -Wall -Wextra -Werror -static "$example" -o "$work/numeric_pc_static" \
    $(pc --static --cflags --libs)
  "$readelf" -d "$work/numeric_pc" | grep -q 'NEEDED.*\[libqodx4471_numeric\.so\.4\]' \
    || { echo "FAIL: pkg-config --libs does not give the shared library"; exit 1; }
  if "$readelf" -d "$work/numeric_pc_static" | grep -q NEEDED; then
    echo "FAIL: pkg-config --static with -static leaves a dynamic dependency"
    exit 1
  fi
  LD_LIBRARY_PATH=$prefix/lib $run "$work/numeric_pc" | diff -u "$here/numeric_example.expected" - \
    || { echo "FAIL: numeric_example built through pkg-config"; exit 1; }
  $run "$work/numeric_pc_static" | diff -u "$here/numeric_example.expected" - \
    || { echo "FAIL: numeric_example built through pkg-config --static"; exit 1; }
  [ "$(pc --variable=module)" -ef "$prefix/lib/qodx4471.so" ] \
    || { echo "FAIL: pkg-config's module variable is $(pc --variable=module)"; exit 1; }
fi

run_program "$work/host" host_example >"$work/host.out"
cat "$work/host.out"
if [ "$platform" = windows ]; then
  exports='^export mcn_main: by name and by ordinal 1, the same entry$'
  code=win64
else
  exports='^export mcn_main: by name \(no ordinals on this system\)$'
  code=lnx64
fi
for line in "$exports" \
  '^handshake: the same image information block on both calls, host memory untouched$' \
  '^marker: +QEL_Image_Information=$' \
  '^module record: +qodx4471, version 4\.71$' \
  "^version record: .*, $code\$" \
  '^handler: +0xE0000001 \(power domain error\) continued, mcn_power\(-8, 0\.5\) = 0x7fefffffffffffff$'; do
  grep -Eq "$line" "$work/host.out" || { echo "FAIL: host_example printed no line matching: $line"; exit 1; }
done
rm -rf "$work"
