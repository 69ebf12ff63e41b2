#!/bin/sh
# Doxygen input filter for dazirazi.h: writes the header with each inclusion
# of dazirazi_status.h replaced by the enumerators it stands for, each with
# its one-line meaning, so that the reference lists and links every status
# code. Usage: doxygen-filter.sh .../include/dazirazi.h
set -eu
header=$1
list=$(dirname "$header")/dazirazi_status.h
awk -v list="$list" '
/^#include "dazirazi_status.h"/ {
  while ((getline line < list) > 0) {
    if (line !~ /^DZ_STATUS\(/) continue
    sub(/^DZ_STATUS\(/, "", line); sub(/\)[ \t]*$/, "", line)
    c = index(line, ","); name = substr(line, 1, c - 1); line = substr(line, c + 1)
    c = index(line, ","); value = substr(line, 1, c - 1); text = substr(line, c + 1)
    sub(/^[ \t]*"/, "", text); sub(/"$/, "", text); gsub(/\\"/, "\"", text)
    printf "  %s =%s, /**< %s */\n", name, value, text
  }
  close(list)
  next
}
{ print }
' "$header"
