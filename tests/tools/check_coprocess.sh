#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn eval as a co-process: one request written, its answer read back, before the next
# request exists. A tool that read ahead or held its output back would time out here.
#   check_coprocess.sh [EMULATOR] MCN
set -euo pipefail
coproc EVAL { "$@" eval; }
ask() {
  local answer
  printf '%s\n' "$1" >&"${EVAL[1]}"
  read -r -t 30 answer <&"${EVAL[0]}" || { echo "FAIL: no answer to '$1'"; exit 1; }
  [ "$answer" = "$2" ] || { echo "FAIL: '$1' answered '$answer', expected '$2'"; exit 1; }
}
ask "power 2 3" "result=0x4020000000000000"
printf '# a comment gets no answer\n\nmode 1\n' >&"${EVAL[1]}"
ask "bogus" "error: unknown command bogus"
ask "log 0" "result=0xfff0000000000000 hook=d,2,log,0x0000000000000000,0x0000000000000000,0xfff0000000000000"
pid=$EVAL_PID
exec {EVAL[1]}>&-
rc=0
wait "$pid" || rc=$?
[ "$rc" = 1 ] || { echo "FAIL: exit status $rc after a malformed line, expected 1"; exit 1; }
echo "co-process answers each line at once"
