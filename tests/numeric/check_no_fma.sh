#!/usr/bin/env bash
# Disassembles numeric objects and fails on any fused multiply-add or multiply-subtract:
# a contracted a*b+c rounds once where the algorithms round twice, and changes last bits.
# Usage: check_no_fma.sh OBJDUMP OBJECT... (an argument may be a ;-separated CMake list)
set -euo pipefail
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
[ "${#objects[@]}" -gt 0 ] || { echo "FAIL: no objects to audit"; exit 1; }
status=0
for obj in "${objects[@]}"; do
  listing=$("$objdump" -d --no-show-raw-insn "$obj")
  # An object with no floating-point multiply at all would make the audit vacuous.
  grep -E -q 'mulsd|mulpd' <<<"$listing" || { echo "FAIL: no multiplications in $obj"; status=1; }
  if fused=$(grep -E 'v?f(n)?m(add|sub|addsub|subadd)[0-9]*[sp][sd]' <<<"$listing"); then
    echo "FAIL: fused multiply-add in $obj:"
    echo "$fused"
    status=1
  else
    echo "ok: $obj"
  fi
done
exit $status
