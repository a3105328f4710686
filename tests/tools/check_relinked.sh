#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mcn info on the module linked another way: it must decode with exit 0 and show every
# field the default link shows, with the same value. Addresses differ between links, so
# they are compared as "an address"; the file name is left out.
#   check_relinked.sh MCN DEFAULT_MODULE RELINKED_MODULE [DYNAMIC_TAG]
# With DYNAMIC_TAG (e.g. RELR), readelf, where present, must show it in the relinked
# module's dynamic section, so a linker that ignored the option does not pass unseen.
set -uo pipefail
mcn=$1
default=$2
relinked=$3
tag=${4:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [[ -n $tag ]] && command -v readelf >/dev/null && ! readelf -d "$relinked" | grep -q "($tag)"; then
  echo "FAIL: $relinked has no $tag entry: the linker did not do what was asked"
  exit 1
fi
fields() {
  "$mcn" info --json "$1" >"$2" 2>"$2.err"
  local rc=$?
  if [[ $rc -ne 0 ]]; then
    echo "FAIL: mcn info $1 exited $rc"
    cat "$2" "$2.err"
    exit 1
  fi
  grep -v '^  "file":' "$2" | sed -E 's/"module[+-]0x[0-9a-f]+"/"(address)"/g' >"$2.fields"
}
fields "$default" "$dir/default"
fields "$relinked" "$dir/relinked"
if ! diff -u "$dir/default.fields" "$dir/relinked.fields"; then
  echo "FAIL: $relinked decodes to other fields than $default"
  exit 1
fi
echo "$relinked decodes with the default link's fields"
