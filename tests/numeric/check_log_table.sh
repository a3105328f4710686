#!/usr/bin/env bash
# Regenerates the logarithm's table with its generator, formatted as committed, and fails on
# any difference from the committed numeric/log_table.hpp: the table is what the script
# writes, never a hand edit, and the script still writes what the code was proven with.
# Usage: check_log_table.sh PYTHON CLANG_FORMAT SOURCE_DIR
set -euo pipefail
python=$1 clang_format=$2 src=$3
fresh=$(mktemp) && trap 'rm -f "$fresh"' EXIT
"$python" "$src/numeric/log_table_gen.py" \
  | "$clang_format" --assume-filename="$src/numeric/log_table.hpp" \
  >"$fresh"
if ! diff -u "$src/numeric/log_table.hpp" "$fresh"; then
  echo "FAIL: numeric/log_table.hpp differs from what numeric/log_table_gen.py writes"
  exit 1
fi
echo "numeric/log_table.hpp is what numeric/log_table_gen.py writes"
