#!/bin/sh
# Usage: runtime_exports_test.sh <libqxrt.so> <qxrt.map> <hostfunctions.h>
# The stand-in runtime's version script names the host runtime functions one
# by one; they must be exactly the library's list, and the built runtime must
# export exactly those besides its helper interface (Qx*) and gQXRTVersion.
set -eu
lib=$1
map=$2
list=$3

listed=$(sed -n 's/^DZ_HOST_FUNCTION([^,]*, *\([A-Za-z_][A-Za-z0-9_]*\),.*/\1/p' "$list" | sort)
if [ -z "$listed" ]; then
  echo "no functions found in $list" >&2
  exit 1
fi

# The names between "global:" and "local:", without comments, patterns and
# the version variable.
mapped=$(sed -e 's,/\*.*\*/,,g' -e '/\/\*/,/\*\//d' "$map" |
  sed -n '/global:/,/local:/p' | sed -e 's/global://' -e 's/local:.*//' |
  tr ';' '\n' | tr -d ' \t' | grep -v -e '^$' -e '\*' -e '^gQXRTVersion$' | sort)

exported=$(nm -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' |
  grep -v -e '^Qx' -e '^gQXRTVersion$' | sort -u)

status=0
compare() {  # what, names
  for name in $listed; do
    printf '%s\n' "$2" | grep -qx -- "$name" || { echo "$1 lacks $name" >&2; status=1; }
  done
  for name in $2; do
    printf '%s\n' "$listed" | grep -qx -- "$name" || { echo "$1 has $name, which the list lacks" >&2; status=1; }
  done
}
compare "$(basename "$map")" "$mapped"
compare "$(basename "$lib")'s exports" "$exported"
echo "$(printf '%s\n' "$listed" | wc -l) host runtime functions checked"
exit $status
