#!/bin/sh
# Prints the status-code table (Markdown) from the list of status codes:
#   tools/status-table.sh include/dazirazi_status.h > docs/status-codes.md
# Each line of the list reads DZ_STATUS(NAME, VALUE, "meaning"); the codes are
# grouped into families by value.
set -eu
list=${1:-include/dazirazi_status.h}
[ -r "$list" ] || { echo "status-table.sh: cannot read $list" >&2; exit 2; }

awk '
function family(v) {
  if (v == 0) return 1
  if (v <= -2600 && v >= -2613) return 2
  if (v <= -2614 && v >= -2629) return 3
  if (v <= -2630 && v >= -2764) return 4
  if (v <= -2765 && v >= -2769) return 5
  return 6
}
/^DZ_STATUS\(/ {
  line = $0
  sub(/^DZ_STATUS\(/, "", line)
  sub(/\)[ \t]*$/, "", line)
  c = index(line, ","); name = substr(line, 1, c - 1); line = substr(line, c + 1)
  c = index(line, ","); value = substr(line, 1, c - 1) + 0; text = substr(line, c + 1)
  sub(/^[ \t]*"/, "", text); sub(/"$/, "", text)
  gsub(/\\"/, "\"", text); gsub(/\|/, "\\|", text)
  f = family(value)
  rows[f] = rows[f] sprintf("| %d | `%s` | %s |\n", value, name, text)
  count++
}
END {
  if (count == 0) { print "status-table.sh: no DZ_STATUS lines found" > "/dev/stderr"; exit 2 }
  title[1] = "Success"
  title[2] = "DOM exceptions (-2600 to -2613)"
  title[3] = "Generic failure and document I/O (-2616 to -2629)"
  title[4] = "Per-function codes (-2630 to -2764)"
  title[5] = "XPath (-2766 to -2769)"
  title[6] = "Other codes"
  intro[1] = ""
  intro[2] = "A DOM exception with code c becomes -(2599 + c) in the functions whose documentation lists that code; everywhere else, and for the codes marked \"never listed\", it becomes `DZ_E_FAILURE`. What the DOM changed before the exception stays changed."
  intro[3] = "Codes of loading, saving and serializing, and the generic failure: a NULL output pointer, memory the library or the host runtime could not supply, or an exception that the function does not map to a code of its own."
  intro[4] = "Each function has its own code for a handle (or, for a few, a string) argument it cannot use: 0, never handed out or closed, stale, or of the wrong kind. A few codes are shared by two functions; the meaning names them."
  intro[5] = "Failures of `XPathEvaluateContextToNode` and `XPathEvaluateContextToNodeArray`; for -2767 to -2769 the function also returns the engine'"'"'s message."
  intro[6] = ""
  print "# Status codes {#status_codes}"
  print ""
  print "Every exported function that returns a status returns one of these codes, or"
  print "a positive status of the host runtime when it could not store a string"
  print "output. In a program, `dz_status_name(code)` gives the constant name and"
  print "`dz_status_text(code)` the meaning (both declared in `dazirazi.h`); the"
  print "documentation of each function lists the codes it returns."
  print ""
  print "This page is generated from `include/dazirazi_status.h` by"
  print "`tools/status-table.sh`; edit the list, not the page."
  for (f = 1; f <= 6; f++) {
    if (rows[f] == "") continue
    print ""
    print "## " title[f]
    print ""
    if (intro[f] != "") { print intro[f]; print "" }
    print "| Code | Name | Meaning |"
    print "|-----:|------|---------|"
    printf "%s", rows[f]
  }
}
' "$list"
