#!/usr/bin/env bash
# Installs the build into a fresh prefix, configures and builds both examples out of tree
# against that prefix alone, runs them (under Wine for Windows) and checks what they print;
# natively the numeric example is also built through the package's pkg-config file.
#
#   check_examples.sh linux|windows SOURCE BUILD WORK GENERATOR CONSUMER_ARGS [RUN]
set -euo pipefail
platform=$1 src=$2 build=$3 work=$4 generator=$5 consumer=$6 run=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

for example in host numeric; do
  # Only the prefix: no package registry, nothing from the environment's search paths.
  # shellcheck disable=SC2086  # CONSUMER_ARGS is a list of options
  if ! cmake -S "$src/examples/$example" -B "$work/$example" -G "$generator" $consumer \
      -Dqodx4471_DIR="$prefix/lib/cmake/qodx4471" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
      -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
      >"$work/$example-configure.log" 2>&1 \
    || ! cmake --build "$work/$example" >"$work/$example-build.log" 2>&1; then
    cat "$work/$example-configure.log" "$work/$example-build.log" 2>/dev/null
    echo "FAIL: examples/$example does not build against the installed package"
    exit 1
  fi
done

# Runs a program of an example in its own folder, where the Windows host finds its DLL.
run_example() {
  local dir=$1 program=$2
  [ "$platform" = windows ] && program=$program.exe
  (cd "$dir" && $run "./$program") | tr -d '\r'
}

run_example "$work/numeric" numeric_example >"$work/numeric.out"
if ! diff -u "$here/numeric_example.expected" "$work/numeric.out"; then
  echo "FAIL: numeric_example prints other bits than expected"
  exit 1
fi

# A build without CMake takes the same library through pkg-config.
if [ "$platform" = linux ]; then
  # shellcheck disable=SC2046  # pkg-config answers with a list of options
  cc -std=c11 -Wall -Wextra -Werror "$src/examples/numeric/numeric_example.c" -o "$work/numeric_pc" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs qodx4471)
  "$work/numeric_pc" | diff -u "$here/numeric_example.expected" - \
    || { echo "FAIL: numeric_example built through pkg-config"; exit 1; }
fi

run_example "$work/host" host_example >"$work/host.out"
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
