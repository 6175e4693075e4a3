#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the whole build, every CTest test (unit, sc, e2e);
#   2. the pure libraries' unit tests under AddressSanitizer + UBSan;
#   3. each fuzz target for a bounded time;
#   4. a short pass of each benchmark (figures only, never pass/fail).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DZRK_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$jobs" --target unit_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs"

echo "== fuzzers"
scripts/fuzz.sh "${ZRK_FUZZ_SECONDS:-60}"

echo "== benchmarks"
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_min_time=0.05 2>&1 | grep -E "^(BM_|-|Benchmark)" || true
done

