#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build must refuse a build field that breaks its form (module/id_records.cpp checks
# each against module/id_forms.hpp), naming the variable and the fault; configure must
# refuse a value that cannot be a string literal; the defaults with a fixed
# SOURCE_DATE_EPOCH and zone must give the expected texts. One build folder serves every
# case: each reconfigure sets the case's fields and resets the others to their defaults.
set -uo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fails=0
fields=(MCN_RELEASE_TEXT MCN_MODULE_VERSION_TEXT MCN_RELEASE_ID MCN_RELEASE_ID_SHORT
  MCN_BUILD_STREAM MCN_BUILD_CODE MCN_BUILD_CODE_LONG MCN_PLATFORM_CODE MCN_LEGAL_NOTICE)
resets=()
for f in "${fields[@]}"; do resets+=("-U$f"); done
# variable=value[,variable=value]|words the build's message must contain, &-separated
cases=(
  "MCN_RELEASE_TEXT=4.7|MCN_RELEASE_TEXT breaks its form&fault::shape"
  "MCN_RELEASE_TEXT=4.72|project version"
  "MCN_MODULE_VERSION_TEXT=4.710|MCN_MODULE_VERSION_TEXT breaks its form"
  "MCN_RELEASE_ID=V4471.0.1.2026122|MCN_RELEASE_ID breaks its form&fault::length"
  "MCN_RELEASE_ID_SHORT=V4471.0.2.261222|do not name the same release"
  "MCN_RELEASE_ID_SHORT=V4471.0.1.261223|do not name the same release"
  "MCN_RELEASE_ID=V4471.0.1.20261322,MCN_RELEASE_ID_SHORT=V4471.0.1.261322|MCN_RELEASE_ID breaks its form&fault::invalid_date"
  "MCN_RELEASE_ID=V4471.0.1.20260431,MCN_RELEASE_ID_SHORT=V4471.0.1.260431|fault::invalid_date"
  "MCN_RELEASE_ID=V4471.0.1.21000229,MCN_RELEASE_ID_SHORT=V4471.0.1.000229|MCN_RELEASE_ID breaks its form&fault::invalid_date"
  "MCN_BUILD_STREAM=mathcore-rel47|MCN_BUILD_STREAM breaks its form&fault::shape"
  "MCN_BUILD_STREAM=mathcore/rel4|MCN_BUILD_STREAM breaks its form&fault::length"
  "MCN_BUILD_CODE=b4471-01|MCN_BUILD_CODE breaks its form&fault::characters"
  "MCN_BUILD_CODE_LONG=x64_release/4471-01|MCN_BUILD_CODE_LONG breaks its form&fault::characters"
  "MCN_PLATFORM_CODE=Win64|MCN_PLATFORM_CODE breaks its form&fault::characters"
  "MCN_LEGAL_NOTICE=No leading blank|MCN_LEGAL_NOTICE breaks its form&fault::shape"
)
dir=$work/b
configure() {
  cmake -S "$src" -B "$dir" -G Ninja -DMCN_BUILD_TESTS=OFF -DMCN_BUILD_TOOLS=OFF \
    -DMCN_INSTALL=OFF "${resets[@]}" "$@" 2>&1
}
build() { cmake --build "$dir" --target mcn_module 2>&1; }
for c in "${cases[@]}"; do
  setting=${c%%|*} words=${c#*|}
  defs=()
  IFS=, read -r -a pairs <<<"$setting"
  for p in "${pairs[@]}"; do defs+=("-D$p"); done
  if ! out=$(configure "${defs[@]}"); then
    echo "FAIL: configure refused $setting:"; tail -5 <<<"$out"; fails=$((fails + 1)); continue
  fi
  if out=$(build); then
    echo "FAIL: the build accepted $setting"; fails=$((fails + 1)); continue
  fi
  IFS='&' read -r -a want <<<"$words"
  for w in "${want[@]}"; do
    if ! grep -q -F "$w" <<<"$out"; then
      echo "FAIL: $setting: message lacks '$w':"; grep -A2 'error' <<<"$out"; fails=$((fails + 1))
    fi
  done
done
# A value that cannot be a string literal stops configure, naming the variable.
if out=$(configure '-DMCN_LEGAL_NOTICE= Say "hi"'); then
  echo "FAIL: configure accepted a double quote"; fails=$((fails + 1))
elif ! grep -q -F 'MCN_LEGAL_NOTICE must not contain' <<<"$out"; then
  echo "FAIL: configure's message lacks the variable:"; tail -5 <<<"$out"; fails=$((fails + 1))
fi
# A zone without a three-letter abbreviation cannot fill the 28-character time text.
# POSIX zone strings need no zone database: "<+0530>-5:30" abbreviates as +0530.
TZ='<+0530>-5:30' configure >/dev/null
if out=$(build); then
  echo "FAIL: the build accepted a zone without a three-letter abbreviation"; fails=$((fails + 1))
elif ! grep -q -F "the build time's text breaks its form" <<<"$out"; then
  echo "FAIL: the zone's message lacks the time text:"; grep -A2 'error' <<<"$out"; fails=$((fails + 1))
fi
if ! SOURCE_DATE_EPOCH=1766400000 TZ=CET-1 configure >/dev/null || ! build >/dev/null; then
  echo "FAIL: defaults refused"; fails=$((fails + 1))
fi
grep -q '"Mon Dec 22 11:40:00 CET 2025"' "$dir/generated/mcn/build_config.hpp" \
  || { echo "FAIL: the time text does not name SOURCE_DATE_EPOCH in TZ's local time"; fails=$((fails + 1)); }
rm -rf "$work"
echo "$((${#cases[@]} + 3)) cases, $fails failures"
[ $fails -eq 0 ]
