#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inspects the built DLL: exactly mcn_main (ordinal 1) and vxvercn1 (ordinal 2) exported,
# our own entry point, no TLS directory or constructor sections, and no import beyond the
# public header's MCN_ALLOWED_IMPORTS (LIBRARY!FUNCTION entries).
set -euo pipefail
objdump=$1 dll=$2 header=$3
dump=$(mktemp) && trap 'rm -f "$dump"' EXIT
"$objdump" -p -t -h "$dll" >"$dump"
fail() { echo "FAIL: $*"; exit 1; }

exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^\t\[/{print $2" "$3; next} on{exit}' "$dump")
[ "$exports" = "1] mcn_main
2] vxvercn1" ] || [ "$exports" = "0] mcn_main
1] vxvercn1" ] || fail "export names: $exports"
grep -q '^Ordinal Base[[:space:]]*1$' "$dump" || fail "ordinal base is not 1"
eat=$(awk '/^Export Address Table -- Ordinal Base/{on=1; next} on && /\+base/{print $4; next} on{exit}' "$dump" | tr -d ']')
[ "$(echo $eat)" = "1 2" ] || fail "export ordinals: $eat"

allowed=$(sed -n 's/^#define MCN_ALLOWED_IMPORTS "\(.*\)"$/\1/p' "$header")
[ -n "$allowed" ] || fail "no MCN_ALLOWED_IMPORTS in $header"
# One LIBRARY!FUNCTION line per import, the library's name in capitals.
imports=$(awk '/DLL Name:/{dll=toupper($3); on=1; next}
  on && /^\t[0-9a-f]+\t/{print dll "!" $3} /^ [0-9a-f]+\t/{on=0}' "$dump" | sort -u)
for i in $imports; do [[ " $allowed " == *" $i "* ]] || fail "unexpected import $i"; done

entry=$(awk '/^AddressOfEntryPoint/{print $2}' "$dump")
base=$(awk '/^ImageBase/{print $2}' "$dump")
# The entry symbol's value is an offset into .text; the entry point is an RVA.
symbol=$(awk '/\(sec  1\).* mcn_dll_entry$/{print $(NF-1)}' "$dump" | head -1)
text_vma=$(awk '$2 == ".text" {print $4}' "$dump" | head -1)
[ -n "$symbol" ] && [ -n "$text_vma" ] || fail "no mcn_dll_entry in .text"
[ $((16#$entry)) -eq $((symbol + 16#$text_vma - 16#$base)) ] || fail "entry point is not mcn_dll_entry"
grep -q 'Entry 9 0000000000000000 00000000 Thread Storage Directory' "$dump" || fail "TLS directory present"
! grep -E -q '^ +[0-9]+ +\.(CRT|ctors|dtors|tls)' "$dump" || fail "runtime start-up section present"
echo "exports: mcn_main@1 vxvercn1@2; imports: $(echo ${imports:-none}); entry RVA 0x$entry"
