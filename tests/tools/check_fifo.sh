#!/usr/bin/env bash
# mcn info on a module that a FIFO delivers once: the file is read once, and --load loads
# the bytes it read (from a private copy), so neither a second reader nor a hang happens.
# A copy of the module is written on the other end only once per run.
set -euo pipefail
mcn=$1
module=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for args in "info" "info --load" "info --json --load"; do
  mkfifo "$dir/module"
  cat "$module" >"$dir/module" &
  # shellcheck disable=SC2086
  if ! timeout 20 "$mcn" $args "$dir/module" >"$dir/out" 2>&1; then
    echo "FAIL: mcn $args on a FIFO:"
    cat "$dir/out"
    exit 1
  fi
  wait
  rm "$dir/module"
done
echo "mcn info read the FIFO once, with and without --load"
