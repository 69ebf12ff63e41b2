#!/bin/sh
# Usage: exports_test.sh <libdazirazi.so> <dazirazi.h>
# Every name the library exports must be a function declared in its public
# header; anything else escaping the export list fails the test.
set -eu
lib=$1
header=$2

names=$(nm -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u)
if [ -z "$names" ]; then
  echo "no exported names found in $lib" >&2
  exit 1
fi

# Declared functions: an identifier directly followed by "(" on a line that
# declares a function (macros and the inline helpers are not declarations
# the library has to export, and are never matched by an exported name).
declared=$(sed -n 's/^[A-Za-z_][A-Za-z0-9_ *]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort -u)

status=0
count=0
for name in $names; do
  count=$((count + 1))
  if ! printf '%s\n' "$declared" | grep -qx -- "$name"; then
    echo "exported but not declared in $(basename "$header"): $name" >&2
    status=1
  fi
done
echo "$count exported names checked"
exit $status
