#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
# One clang build with AddressSanitizer and UBSan serves the tests, the
# fuzzers, the command sweep's slice and the benchmarks' smoke run; g++
# then compiles the program once more, for its warnings alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# No file includes a header of a higher layer.
bash tools/check-layers.sh
# No header with its source lies in an include cycle.
/usr/bin/python3 tools/unit-cycles.py
# No file a person gives is read past the reading rule.
bash tools/check-text-reading.sh
export QT_QPA_PLATFORM=offscreen
build=${KELVOR_CI_BUILD:-build-ci}
# Leaks are the fuzzers' business (fuzz/run.sh turns them back on). A
# runaway count that the tests' own address-space cap cannot bound under
# the sanitizer (its shadow takes terabytes of addresses) ends at 2 GiB of
# memory instead of taking the machine.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0:abort_on_error=1:hard_rss_limit_mb=2048
export UBSAN_OPTIONS=print_stacktrace=1
# The libraries optimised (-O1) as the fuzzers and the sweep need them,
# line tables only: a failure's backtrace keeps its files and lines. Both
# builds start from nothing, so each library compiles a batch of files at a
# time (KELVOR_UNITY): its headers are read once a batch, a third less work.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DKELVOR_SANITIZE=ON -DKELVOR_FUZZ=ON -DKELVOR_TEST_PER_CASE=OFF \
  -DKELVOR_UNITY=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The program once more with g++, the system compiler the run command uses:
# a warning only g++ gives fails here as clang's fail above. No code is
# generated worth keeping, so no optimisation and no debug tables.
CC=gcc CXX=g++ cmake -S . -B "$build-gcc" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" \
  -DKELVOR_BENCHMARKS=OFF -DKELVOR_UNITY=ON >/dev/null
cmake --build "$build-gcc" -j "$(nproc)" --target kelvor kelvor-run
# Every file reader, fuzzed a few seconds each from its seeds.
KELVOR_FUZZ_BUILD=$build ASAN_OPTIONS= UBSAN_OPTIONS= bash fuzz/run.sh 5
# The command sweep's slice: a memory or undefined-behaviour fault a
# hostile answer reaches fails here. On fewer than four cores each item
# takes one variant by the seed instead of two; every item still runs its
# careful plan, its hostile drawing and the answers that found faults.
variants=2
(($(nproc) >= 4)) || variants=1
if ! "$build/tests/e2e/kelvor-sweep" --runner "$build/src/main/kelvor-run" \
    --drawings tests/e2e/drawings --out "$build/sweep-slice" --slice 46 --variants "$variants" --jobs "$(nproc)" \
    --memory 0 --timeout 60 >"$build/sweep-slice.log" 2>&1; then
  grep -A2 '^BROKEN' "$build/sweep-slice.log" || tail -20 "$build/sweep-slice.log"
  exit 1
fi
grep ' items on ' "$build/sweep-slice.log"
# The CAD host's benchmarks once each on a small drawing: they must keep
# building and running; their timings are tools/bench-check.sh's business.
for b in bench_cad bench_cadwin; do
  if [ -x "$build/bench/$b" ]; then
    KELVOR_BENCH_ENTITIES=2000 "$build/bench/$b" --benchmark_min_time=0.001 \
      --benchmark_filter='^BM_(LoadDxf|SaveDxf|SelectAllByLayer|WindowPolygonSmall|BoundaryTrace|Snap|FirstPaint|RepaintExtents|PanExtents)$' >/dev/null
  fi
done
# The scale benchmarks on sheets of 200 to 2,000 entities.
if [ -x "$build/bench/bench_scale" ]; then
  KELVOR_BENCH_ENTITIES=2000 "$build/bench/bench_scale" --benchmark_min_time=0.001 >/dev/null
fi
# The test suite last, so its summary closes the output: each test program
# whole, and every scenario. The sweep's slice ran above already.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600 -E '^e2e_sweep\.slice$'
