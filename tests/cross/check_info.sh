#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn info of each machine's module by each machine's mcn: this build's (another
# instruction set, run under its emulator) and the build machine's own, built from the same
# sources. Each module gives one report, table and JSON, byte for byte and exit status
# alike, whichever mcn reads it, and its block is found from mcn_main's code.
#
#   check_info.sh REFERENCE_MCN TARGET_MCN MODULE...
set -uo pipefail
reference=$1 target=$2
shift 2
status=0
for module in "$@"; do
  for form in table json; do
    args=(info "$module")
    [ "$form" = json ] && args=(info --json "$module")
    want=$("$reference" "${args[@]}" 2>&1)
    want_rc=$?
    got=$("$target" "${args[@]}" 2>&1)
    got_rc=$?
    if [ "$want" != "$got" ] || [ "$want_rc" != "$got_rc" ]; then
      echo "FAIL: $module ($form): the two machines' reports differ (exit $want_rc and $got_rc)"
      diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20
      status=1
    fi
    if [ "$form" = table ] && ! grep -q "found by decoding mcn_main's code" <<<"$want"; then
      echo "FAIL: $module: the block is not found from mcn_main's code"
      printf '%s\n' "$want" | head -5
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "ok: $module"
done
exit $status
