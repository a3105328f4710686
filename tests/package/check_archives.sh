#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release archive twice from one build tree, the second time with other file
# times, another umask and another time zone: the two must be byte for byte equal. Then
# checks the archive's checksum file, compares its entries with the expected ones and
# unpacks it.
#
#   check_archives.sh BUILD WORK ARCHIVE EXPECTED_FILES
set -euo pipefail
build=$1 work=$2 archive=$3 expected=$4
rm -rf "$work" && mkdir -p "$work"
(cd "$build" && cpack -B "$work/first" >"$work/first.log")
# A newer file in the build tree, as a rebuild would leave it.
touch "$build/package/NOTICE"
(cd "$build" && umask 077 && TZ=Pacific/Chatham cpack -B "$work/second" >"$work/second.log")
cmp "$work/first/$archive" "$work/second/$archive"
(cd "$work/first" && sha256sum --quiet -c "$archive.sha256")
[ "$(wc -l <"$work/first/$archive.sha256")" -eq 1 ] \
  || { echo "FAIL: $archive.sha256 lists more than the archive"; exit 1; }

# Entry by entry, in archive order: mode, owner, group, name (and a link's target).
cmake -E tar tvf "$work/first/$archive" \
  | awk '{ name = $(NF - 1) == "->" ? $(NF - 2) " -> " $NF : $NF; print $1, $3, $4, name }' \
    >"$work/entries"
if ! diff -u "$expected" "$work/entries"; then
  echo "FAIL: $archive does not hold the expected entries"
  exit 1
fi
# Unpacked, it gives exactly those files and folders.
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$work/first/$archive")
(cd "$work/unpacked" && find . -mindepth 1 -type d -printf '%P/\n' -o -printf '%P\n') | LC_ALL=C sort >"$work/unpacked.list"
awk '{print $4}' "$expected" | LC_ALL=C sort | cmp - "$work/unpacked.list" \
  || { echo "FAIL: unpacking $archive does not give its entries"; exit 1; }
echo "identical: $archive $(sha256sum "$work/first/$archive" | cut -c1-16)"
rm -rf "$work"
