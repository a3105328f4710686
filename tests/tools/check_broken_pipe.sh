#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn eval whose reader goes away: the next answer cannot be written, and the tool says so
# on stderr and exits with status 2, on Linux as on Windows, rather than dying of a signal.
#   check_broken_pipe.sh [EMULATOR] MCN
set -euo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
coproc EVAL { "$@" eval 2>"$err"; }
# Bash clears EVAL as soon as the co-process ends, which may be before the last redirection
# below: keep the descriptors and the process id in variables of our own.
pid=$EVAL_PID to_tool=${EVAL[1]} from_tool=${EVAL[0]}
printf 'power 2 3\n' >&"$to_tool"
read -r -t 60 answer <&"$from_tool" || { echo "FAIL: no answer to the first request"; exit 1; }
[ "$answer" = "result=0x4020000000000000" ] || { echo "FAIL: first answer '$answer'"; exit 1; }
# Only this shell holds the reading end of the tool's output: closing it leaves the pipe
# without a reader, so the answer to the next request meets a broken pipe.
exec {from_tool}<&-
printf 'power 2 4\n' >&"$to_tool"
exec {to_tool}>&-
rc=0
wait "$pid" || rc=$?
[ "$rc" = 2 ] || { echo "FAIL: exit status $rc on a broken pipe, expected 2"; cat "$err"; exit 1; }
grep -q '^mcn eval: write error' "$err" || { echo "FAIL: stderr was:"; cat "$err"; exit 1; }
echo "a broken pipe is a write error"
