#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The numeric header speaks only in prefixed names. Preprocesses qodx4471_numeric.h with
# the compiler's -E -dD (macro definitions kept), drops what an empty file gives (the
# compiler's own macros) and the string literals, and checks every identifier left: each
# must be a keyword, a name reserved to the implementation (__x, _X) or begin with mcn_,
# MCN_, qodx4471 or QODX4471_. With `names` it then compiles a C file that declares each
# unprefixed name of the module header qodx4471.h (its own and those of the standard headers
# it includes) before it includes the numeric header. (Clang for the MSVC ABI declares size_t
# before any header, so it checks the prefixes only.)
#
#   check_prefixes.sh COMPILER c|c++ prefixes|names INCLUDE_DIR GENERATED_INCLUDE_DIR WORK [FLAG...]
set -euo pipefail
cc=$1 lang=$2 mode=$3 include=$4 generated=$5 work=$6
shift 6
flags=("$@" -x "$lang" -I"$include" -I"$generated")
rm -rf "$work" && mkdir -p "$work"

# The identifiers a compiler sees from one header beyond those of an empty file, one a line;
# a word that starts with a digit or a point is part of a number.
identifiers() {
  "$cc" "${flags[@]}" -E -dD -P /dev/null >"$work/empty.i"
  "$cc" "${flags[@]}" -E -dD -P "$1" >"$work/header.i"
  grep -vxFf "$work/empty.i" "$work/header.i" | sed -E 's/"([^"\\]|\\.)*"//g; s/^#(define|undef) //' \
    | grep -oE '[.]?[A-Za-z0-9_]+' | grep -E '^[A-Za-z_]' | LC_ALL=C sort -u  # no numbers
}
keywords='auto|bool|break|case|char|const|continue|default|do|double|else|enum|extern|float|for|'\
'goto|if|inline|int|long|noexcept|register|restrict|return|short|signed|sizeof|static|struct|'\
'switch|typedef|union|unsigned|void|volatile|while|_Bool|_Static_assert|static_assert'
unprefixed() {
  grep -Evx "($keywords)|__[A-Za-z0-9_]*|_[A-Z][A-Za-z0-9_]*|(mcn_|MCN_|qodx4471|QODX4471_)[A-Za-z0-9_]*" || true
}

identifiers "$include/qodx4471_numeric.h" >"$work/numeric.names"
[ -s "$work/numeric.names" ] || { echo "FAIL: no identifier read from qodx4471_numeric.h"; exit 1; }
stray=$(unprefixed <"$work/numeric.names")
if [ -n "$stray" ]; then
  echo "FAIL: qodx4471_numeric.h brings in names without our prefixes:" $stray
  exit 1
fi
echo "$lang: $(wc -l <"$work/numeric.names") identifiers, every one prefixed or reserved"

if [ "$mode" = names ]; then
  # A host of the numeric library may use any of these names for its own.
  identifiers "$include/qodx4471.h" | unprefixed >"$work/module.names"
  grep -qx module_record "$work/module.names" \
    || { echo "FAIL: no module_record among the names of qodx4471.h"; exit 1; }
  { sed 's/.*/int &;/' "$work/module.names"
    echo '#include "qodx4471_numeric.h"'
    echo 'double (*const call)(double) = mcn_log;'
  } >"$work/own_names.c"
  "$cc" "${flags[@]}" -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only "$work/own_names.c" \
    || { echo "FAIL: a file with names of its own cannot include qodx4471_numeric.h"; exit 1; }
  echo "$(wc -l <"$work/module.names") names of qodx4471.h declared before qodx4471_numeric.h"
fi
rm -rf "$work"
