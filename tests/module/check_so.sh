#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux module exports exactly mcn_main and vxvercn1, runs no constructors and reads no
# environment (its numeric variants are chosen by the processor alone).
set -euo pipefail
so=$1 ctors=${2:-no-constructors}
exports=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TDRBW]$/ {print $3}' | sort | tr '\n' ' ')
[ "$exports" = "mcn_main vxvercn1 " ] || { echo "FAIL: exported symbols: $exports"; exit 1; }
if [ "$ctors" = no-constructors ] && readelf -S "$so" | grep -E -q '\.(init_array|ctors)'; then
  echo "FAIL: the module has constructors"; exit 1
fi
env_readers=$(nm -D --undefined-only "$so" | awk '$2 ~ /^(secure_)?getenv(@|$)|^environ(@|$)/ {print $2}')
[ -z "$env_readers" ] || { echo "FAIL: the module reads the environment: $env_readers"; exit 1; }
echo "exports: $exports"
