#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn info on a module that a FIFO or a pipe delivers once: the file is read once, and
# --load loads the bytes it read (from a private copy), so neither a second reader nor a
# hang happens. A copy of the module is written on the other end only once per run. A
# FIFO that never gets a writer, or whose writer stalls, is refused after a bounded wait;
# a pipe on standard input is waited on, and read no further than a module can be.
set -euo pipefail
mcn=$1
module=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $1:"
  cat "$dir/out"
  exit 1
}
for args in "info" "info --load" "info --json --load"; do
  mkfifo "$dir/module"
  # The writer opens the FIFO inside the time limit: a reader that never came ends it.
  timeout 30 bash -c 'cat "$1" >"$2"' writer "$module" "$dir/module" &
  # shellcheck disable=SC2086
  timeout 20 "$mcn" $args "$dir/module" >"$dir/out" 2>&1 || fail "mcn $args on a FIFO"
  wait
  rm "$dir/module"
  # shellcheck disable=SC2086
  cat "$module" | timeout 20 "$mcn" $args - >"$dir/out" 2>&1 || fail "mcn $args - from a pipe"
  grep -q '^Module file: -$\|^  "file": "-",$' "$dir/out" || fail "mcn $args - names the input"
done

mkfifo "$dir/module"
rc=0
timeout 20 "$mcn" info "$dir/module" >"$dir/out" 2>&1 || rc=$?
[[ $rc -eq 2 ]] || fail "mcn info on a FIFO without a writer: exit $rc, not 2"
grep -q "a FIFO that no writer wrote to within" "$dir/out" || fail "the FIFO's message"

# A writer that sends the magic and stalls: refused 5 s after its last byte. Standard
# input from a pipe keeps waiting past that, as the caller set it up.
mkfifo "$dir/stalled"
timeout 30 bash -c 'exec 3>"$1"; printf "\177ELF" >&3; sleep 30' writer "$dir/stalled" &
writer=$!
rc=0
timeout 20 "$mcn" info "$dir/stalled" >"$dir/out" 2>&1 || rc=$?
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true
[[ $rc -eq 2 ]] || fail "mcn info on a FIFO whose writer stalls: exit $rc, not 2"
grep -q "^mcn info: the writer of FIFO $dir/stalled sent nothing for 5 seconds$" "$dir/out" ||
  fail "the stalled FIFO's message"
{ head -c 4 "$module"; sleep 6; tail -c +5 "$module"; } | timeout 20 "$mcn" info - >"$dir/out" 2>&1 ||
  fail "mcn info - from a pipe that pauses"

rc=0
{ printf '\177ELF'; head -c $((17 << 20)) /dev/zero; } | "$mcn" info - >"$dir/out" 2>&1 || rc=$?
[[ $rc -eq 2 ]] || fail "mcn info - on 17 MiB: exit $rc, not 2"
grep -q "file too large for a module (more than 16777216 bytes)" "$dir/out" ||
  fail "the size limit's message"
echo "mcn info read FIFOs and pipes once, with and without --load, and waited for no stalled writer"
