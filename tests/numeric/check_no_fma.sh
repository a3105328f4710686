#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Disassembles numeric objects and fails on any fused multiply-add or multiply-subtract:
# a contracted a*b+c rounds once where the algorithms round twice, and changes last bits.
# It knows the fused instructions of x86-64 (vfmadd231sd, vfnmsub132pd, ...) and of AArch64
# (fmadd, fmsub, fnmadd, fnmsub on scalars, fmla, fmls and the widening fmlal, fmlsl on
# vectors and vector elements).
# Usage: check_no_fma.sh OBJDUMP [--fma-allowed SOURCE]... OBJECT...
# (an argument may be a ;-separated CMake list). Only the objects built from a SOURCE named
# by --fma-allowed (e.g. log_fma.cpp: correctly rounded code whose FMA the tests prove)
# may hold FMA, and each of them must: an exemption that exempts nothing is stale.
set -euo pipefail
objdump=$1
shift
allowed=()
while [ "${1:-}" = --fma-allowed ]; do
  allowed+=("$2")
  shift 2
done
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
[ "${#objects[@]}" -gt 0 ] || { echo "FAIL: no objects to audit"; exit 1; }
status=0 multiplies=0
declare -A seen=()
for obj in "${objects[@]}"; do
  listing=$("$objdump" -d --no-show-raw-insn "$obj")
  multiplies=$((multiplies + $(grep -E -c 'mulsd|mulpd|[[:space:]]fn?mulx?[[:space:]]' <<<"$listing" || true)))
  source=$(basename "$obj")
  source=${source%.*}  # foo.cpp.o or foo.cpp.obj: foo.cpp
  exempt=false
  for a in "${allowed[@]}"; do [ "$a" = "$source" ] && exempt=true; done
  fused=$(grep -E 'v?f(n)?m(add|sub|addsub|subadd)[0-9]*[sp][sd]|[[:space:]](fn?madd|fn?msub|fmla|fmls|fmlal2?|fmlsl2?)[[:space:]]' <<<"$listing" || true)
  if $exempt; then
    seen[$source]=1
    if [ -n "$fused" ]; then
      echo "ok: $obj (FMA allowed: $(wc -l <<<"$fused") fused operations)"
    else
      echo "FAIL: $obj may use FMA but has none: the exemption is stale"
      status=1
    fi
  elif [ -n "$fused" ]; then
    echo "FAIL: fused multiply-add in $obj:"
    echo "$fused"
    status=1
  else
    echo "ok: $obj"
  fi
done
for a in "${allowed[@]}"; do
  [ -n "${seen[$a]:-}" ] || { echo "FAIL: no object built from $a"; status=1; }
done
# Objects without a single floating-point multiply would make the audit vacuous.
[ "$multiplies" -gt 0 ] || { echo "FAIL: no multiplications in the audited objects"; status=1; }
echo "$multiplies multiplications, fused only where allowed"
exit $status
