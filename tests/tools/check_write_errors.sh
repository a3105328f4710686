#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Output that cannot be written is a failure: into a full device and into a pipe whose
# reader has gone, every command that writes to stdout says "write error" on stderr and
# exits with status 2, never 0 and never by a signal.
#   check_write_errors.sh [EMULATOR] MCN MODULE
set -euo pipefail
module=${*: -1}
set -- "${@:1:$#-1}"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
fail=0
expect() {  # expect WHAT PREFIX RC
  if [ "$3" != 2 ] || ! grep -q "^$2: write error\$" "$err"; then
    echo "FAIL: $1: exit status $3, stderr:"
    cat "$err"
    fail=1
  fi
}
runs=("mcn info|info $module" "mcn info|info --json $module" "mcn|--help" "mcn info|info --help"
      "mcn eval|eval --help")
if [ -w /dev/full ]; then
  for run in "${runs[@]}"; do
    prefix=${run%%|*}
    read -r -a args <<<"${run#*|}"
    rc=0
    "$@" "${args[@]}" >/dev/full 2>"$err" || rc=$?
    expect "${args[*]} >/dev/full" "$prefix" "$rc"
  done
  rc=0
  printf 'power 2 3\n' | "$@" eval >/dev/full 2>"$err" || rc=$?
  expect "eval >/dev/full" "mcn eval" "$rc"
fi
# The reader is gone before the tool starts: `true` has ended by the time the tool writes.
for run in "${runs[@]:0:3}"; do
  prefix=${run%%|*}
  read -r -a args <<<"${run#*|}"
  status=$(mktemp)
  { sleep 1; rc=0; "$@" "${args[@]}" 2>"$err" || rc=$?; echo "$rc" >"$status"; } | true
  expect "${args[*]} | (closed)" "$prefix" "$(cat "$status")"
  rm -f "$status"
done
[ "$fail" = 0 ] && echo "every failed write is reported with status 2"
exit "$fail"
