#!/bin/sh
# Builds and runs the benchmarks, then prints one table.
#
#   bench/run.sh [--quick] [--discovery=override|probe|tls] [--build-dir=DIR] [benchmark options...]
#
# --quick        fewer sizes and repetitions (a few minutes; for trying changes)
# --discovery    how the benchmark host lets the library find the host runtime
#                (default override: SetQXRTModule, as a host that knows its
#                runtime does; probe: nothing set, the library searches the
#                process; tls: SetQXRTTLSIndex with the runtime in each slot)
# --build-dir    where to build (default: build-bench beside the sources)
# Other options go to both programs (for example --benchmark_filter=walk).
#
# The JSON results are kept in <build dir>/bench-results/. The full run takes
# about thirty minutes on two cores, the XPath jobs (--benchmark_filter=xpath_)
# about fifteen of them.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
QUICK=""
DISCOVERY="--discovery=override"
PASS=""
for arg in "$@"; do
  case "$arg" in
    --quick) QUICK="--quick" ;;
    --discovery=*) DISCOVERY="$arg" ;;
    --build-dir=*) BUILD="${arg#--build-dir=}" ;;
    *) PASS="$PASS $arg" ;;
  esac
done

cmake -S "$ROOT" -B "$BUILD" -DDAZIRAZI_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target dazirazi_bench dazirazi_internal_bench >/dev/null

OUT="$BUILD/bench-results"
mkdir -p "$OUT"
# The local code page of the run: UTF-8, as the test suite runs.
export LC_ALL=C.UTF-8
# shellcheck disable=SC2086
"$BUILD/bench/dazirazi_bench" $QUICK $DISCOVERY --benchmark_enable_random_interleaving=true \
  --benchmark_out="$OUT/bridge.json" --benchmark_out_format=json $PASS >"$OUT/bridge.txt"
# shellcheck disable=SC2086
"$BUILD/bench/dazirazi_internal_bench" $QUICK --benchmark_enable_random_interleaving=true \
  --benchmark_out="$OUT/internal.json" --benchmark_out_format=json $PASS >"$OUT/internal.txt"
python3 "$ROOT/bench/table.py" "$OUT/bridge.json" "$OUT/internal.json"
