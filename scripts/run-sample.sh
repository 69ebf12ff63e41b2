#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and the
# command-line host into build/ (or $BUILD_DIR), and runs the host on the
# bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
export LC_ALL=C.UTF-8
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target dazirazi_cli

sample=cli/samples/catalog.xml
run() {
  printf '\n$ dazirazi %s\n' "$*"
  "$build/dazirazi" "$@"
}

run check "$sample"
run tree "$sample"
run pretty "$sample"
run xpath "$sample" '//dc:title'
run xpath "$sample" "cat:book[@lang='ja']/cat:note"
run xpath "$sample" '//dc:creator/text()'
# A malformed file: the parser's messages, and exit status 1.
run check cli/samples/malformed.xml || echo "(exit status $?)"
