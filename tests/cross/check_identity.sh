#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The same large generated input through this build's mcn (another instruction set, run
# under its emulator) and through the build machine's own mcn, built from the same sources:
# every answer must be the same bytes. The whole input (power, log, exp_guarded,
# scale_by_pow2 and the math error dispatcher in every mode) in the default environment;
# then the routines' requests once per floating-point environment of each machine, each
# against the default environment's answers.
#
#   check_identity.sh PYTHON GENERATOR ERROR_TABLE HARD_CASES LINES WORK REFERENCE_MCN
#                     TARGET_MCN REFERENCE_MODES TARGET_MODES
# The MODES are ;-separated lists of names mcn eval --fp-env takes on that machine.
set -euo pipefail
python=$1 generator=$2 table=$3 hard=$4 lines=$5 work=$6 reference=$7 target=$8
IFS=';' read -r -a reference_modes <<<"$9"
IFS=';' read -r -a target_modes <<<"${10}"
rm -rf "$work" && mkdir -p "$work"
"$python" "$generator" "$lines" 4471 "$table" "$hard" >"$work/input.mcn"
# The dispatcher reads its records' arguments in the caller's modes on either machine, so
# the environments are checked on the routines' requests.
grep -v '^error ' "$work/input.mcn" >"$work/routines.mcn"
requests=$(grep -c -v -E '^(#|mode )' "$work/input.mcn")
routines=$(grep -c -v -E '^(#|mode )' "$work/routines.mcn")

# run NAME MCN [--fp-env MODES] INPUT: the answers into NAME.out, the status into NAME.rc.
run() {
  local name=$1
  shift
  local rc=0
  "$@" >"$work/$name.out" 2>"$work/$name.err" || rc=$?
  echo "$rc" >"$work/$name.rc"
}
run reference "$reference" eval "$work/input.mcn"
run reference-routines "$reference" eval "$work/routines.mcn"
jobs=()
run target "$target" eval "$work/input.mcn" &
jobs+=($!)
checks=("target:reference")
i=0
for modes in "${reference_modes[@]}"; do
  run "reference-$i" "$reference" eval --fp-env "$modes" "$work/routines.mcn"
  checks+=("reference-$i:reference-routines:$modes (build machine)")
  i=$((i + 1))
done
i=0
for modes in "${target_modes[@]}"; do
  run "target-$i" "$target" eval --fp-env "$modes" "$work/routines.mcn" &
  jobs+=($!)
  checks+=("target-$i:reference-routines:$modes")
  i=$((i + 1))
done
wait "${jobs[@]}"

status=0
for check in "${checks[@]}"; do
  IFS=':' read -r got want what <<<"$check"
  what=${what:-default environment}
  if [ "$(cat "$work/$got.rc")" != 0 ]; then
    echo "FAIL: mcn eval ($got, $what) exited with status $(cat "$work/$got.rc"):"
    head -5 "$work/$got.err"
    status=1
  elif ! cmp -s "$work/$want.out" "$work/$got.out"; then
    line=$(cmp "$work/$want.out" "$work/$got.out" | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
    input=$work/input.mcn
    [ "$want" = reference ] || input=$work/routines.mcn
    echo "FAIL: $what: answer $line differs"
    echo "  request: $(grep -v -E '^(#|mode )' "$input" | sed -n "${line}p")"
    echo "  want:    $(sed -n "${line}p" "$work/$want.out")"
    echo "  got:     $(sed -n "${line}p" "$work/$got.out")"
    status=1
  else
    count=$requests
    [ "$want" = reference ] || count=$routines
    echo "identical: $count answers, $what"
  fi
done
[ "$status" = 0 ] && rm -rf "$work"
exit "$status"
