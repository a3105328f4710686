#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn eval on a FIFO: with no writer it gives up after a bounded wait instead of hanging;
# a writer that comes a moment later is served, even one that pauses between requests.
#   check_eval_fifo.sh MCN
set -euo pipefail
mcn=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/requests"
rc=0
timeout 60 "$mcn" eval "$dir/requests" >"$dir/out" 2>"$dir/err" || rc=$?
if [ "$rc" != 2 ] || ! grep -q "requests: no writer opened the FIFO within" "$dir/err"; then
  echo "FAIL: no writer: exit status $rc, stderr:"; cat "$dir/err"; exit 1
fi
# The writer opens its end two seconds after the tool has begun to wait.
(sleep 2; exec >"$dir/requests"; printf 'power 2 3\n'; sleep 1; printf 'log 1\n') &
rc=0
timeout 60 "$mcn" eval "$dir/requests" >"$dir/out" 2>"$dir/err" || rc=$?
wait
printf 'result=0x4020000000000000\nresult=0x0000000000000000\n' >"$dir/want"
if [ "$rc" != 0 ] || ! cmp -s "$dir/out" "$dir/want"; then
  echo "FAIL: a late writer: exit status $rc, stdout:"; cat "$dir/out"; cat "$dir/err"; exit 1
fi
echo "a FIFO without a writer ends the wait; a late writer is served"
