#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the regular build,
# then the whole suite again under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
jobs=$(nproc)
export LC_ALL=C.UTF-8

echo "== build (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDAZIRAZI_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== build (fuzz targets: clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAZIRAZI_FUZZ=ON -DDAZIRAZI_SANITIZE=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_load fuzz_setxml fuzz_xpath fuzz_api fuzz_xpath_diff
echo "== fuzz targets over their seed corpora, then a short run each"
ctest --test-dir build-fuzz --output-on-failure -L fuzz
