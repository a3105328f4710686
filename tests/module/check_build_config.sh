#!/usr/bin/env bash
# Configure must refuse a build field that breaks its form, naming the variable; the
# defaults with a fixed SOURCE_DATE_EPOCH and zone must give the expected texts.
set -uo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fails=0
# variable=value[,variable=value]|words the message must contain
cases=(
  "MCN_RELEASE_TEXT=4.7|MCN_RELEASE_TEXT"
  "MCN_RELEASE_TEXT=4.72|project version"
  "MCN_RELEASE_ID=V4471.0.1.2026122|MCN_RELEASE_ID"
  "MCN_RELEASE_ID_SHORT=V4471.0.2.261222|do not name the same release"
  "MCN_RELEASE_ID_SHORT=V4471.0.1.261223|do not name the same release"
  "MCN_RELEASE_ID=V4471.0.1.20261322,MCN_RELEASE_ID_SHORT=V4471.0.1.261322|valid date"
  "MCN_RELEASE_ID=V4471.0.1.20260431,MCN_RELEASE_ID_SHORT=V4471.0.1.260431|valid date"
  "MCN_RELEASE_ID=V4471.0.1.21000229,MCN_RELEASE_ID_SHORT=V4471.0.1.000229|valid date"
  "MCN_BUILD_STREAM=mathcore-rel47|MCN_BUILD_STREAM"
  "MCN_BUILD_STREAM=mathcore/rel4|14 characters"
  "MCN_BUILD_CODE=b4471-01|MCN_BUILD_CODE"
  "MCN_BUILD_CODE_LONG=x64_release/4471-01|MCN_BUILD_CODE_LONG"
  "MCN_PLATFORM_CODE=Win64|MCN_PLATFORM_CODE"
  "MCN_LEGAL_NOTICE=No leading blank|MCN_LEGAL_NOTICE"
)
n=0
for c in "${cases[@]}"; do
  setting=${c%%|*} words=${c#*|}
  n=$((n + 1))
  defs=()
  IFS=, read -r -a pairs <<<"$setting"
  for p in "${pairs[@]}"; do defs+=("-D$p"); done
  out=$(cmake -S "$src" -B "$work/c$n" -G Ninja -DMCN_BUILD_TESTS=OFF -DMCN_BUILD_TOOLS=OFF \
    "${defs[@]}" 2>&1)
  if [ $? -eq 0 ]; then
    echo "FAIL: configure accepted $setting"; fails=$((fails + 1))
  elif ! grep -q -F "$words" <<<"$out"; then
    echo "FAIL: $setting: message lacks '$words':"; grep -A3 'CMake Error' <<<"$out"; fails=$((fails + 1))
  fi
done
# A zone without a three-letter abbreviation cannot fill the 28-character time text.
# POSIX zone strings need no zone database: "<+0530>-5:30" abbreviates as +0530.
if TZ='<+0530>-5:30' cmake -S "$src" -B "$work/zone" -G Ninja -DMCN_BUILD_TESTS=OFF \
    -DMCN_BUILD_TOOLS=OFF >/dev/null 2>&1; then
  echo "FAIL: configure accepted a zone without a three-letter abbreviation"; fails=$((fails + 1))
fi
SOURCE_DATE_EPOCH=1766400000 TZ=CET-1 cmake -S "$src" -B "$work/ok" -G Ninja \
  -DMCN_BUILD_TESTS=OFF -DMCN_BUILD_TOOLS=OFF >/dev/null 2>&1 || { echo "FAIL: defaults refused"; fails=$((fails + 1)); }
grep -q '"Mon Dec 22 11:40:00 CET 2025"' "$work/ok/generated/mcn/build_config.hpp" \
  || { echo "FAIL: the time text does not name SOURCE_DATE_EPOCH in TZ's local time"; fails=$((fails + 1)); }
rm -rf "$work"
echo "$((${#cases[@]} + 2 - fails)) passed, $fails failed"
[ $fails -eq 0 ]
