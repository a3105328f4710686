#!/usr/bin/env bash
# Disassembles numeric objects and fails on any fused multiply-add or multiply-subtract:
# a contracted a*b+c rounds once where the algorithms round twice, and changes last bits.
# Usage: check_no_fma.sh OBJDUMP OBJECT... (an argument may be a ;-separated CMake list)
set -euo pipefail
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
[ "${#objects[@]}" -gt 0 ] || { echo "FAIL: no objects to audit"; exit 1; }
status=0 multiplies=0
for obj in "${objects[@]}"; do
  listing=$("$objdump" -d --no-show-raw-insn "$obj")
  multiplies=$((multiplies + $(grep -E -c 'mulsd|mulpd' <<<"$listing" || true)))
  if fused=$(grep -E 'v?f(n)?m(add|sub|addsub|subadd)[0-9]*[sp][sd]' <<<"$listing"); then
    echo "FAIL: fused multiply-add in $obj:"
    echo "$fused"
    status=1
  else
    echo "ok: $obj"
  fi
done
# Objects without a single floating-point multiply would make the audit vacuous.
[ "$multiplies" -gt 0 ] || { echo "FAIL: no multiplications in the audited objects"; status=1; }
echo "$multiplies multiplications, none fused"
exit $status
