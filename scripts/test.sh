#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the whole build, every CTest test (unit, sc, e2e);
#   2. the layer order and the format of the last commit's C++ files;
#   3. one clang tree with AddressSanitizer + UBSan and fuzzing instrumentation:
#      the pure libraries' unit tests, then each fuzz target for a bounded time;
#   4. a short pass of each benchmark (figures only, never pass/fail; each
#      benchmark's standard output must be its JSON alone).
# Ends with one line: the CPU and wall seconds of each finished stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${ZRK_JOBS:-$(nproc)}

# CPU seconds (user + system) of this shell's finished children so far.
cpu_ticks() {
  local stat
  read -ra stat </proc/$$/stat
  echo $((stat[15] + stat[16]))
}
tick=$(getconf CLK_TCK)
summary=()
report() { ((${#summary[@]})) && echo "cpu/wall seconds: ${summary[*]} | wall ${SECONDS}s"; }
trap report EXIT
stage() {
  local name=$1 start started=$SECONDS
  shift
  echo "== $name"
  start=$(cpu_ticks)
  "$@"
  summary+=("$name $((($(cpu_ticks) - start) / tick))/$((SECONDS - started))")
}

checks() {
  scripts/check_layers.py build
  scripts/check_format.sh
}
sanitized_unit_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-san -L unit --output-on-failure -j "$jobs"
}
# Each benchmark's standard output is its JSON, which the summary parses: a
# benchmark that prints anything else there fails the stage.
benchmarks() {
  local b
  for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.05 --benchmark_format=json >"$b.json"
  done
  scripts/bench_summary.py build/bench/bench_*.json
}

stage build scripts/build.sh build
stage tests ctest --test-dir build --output-on-failure -j "$jobs"
stage checks checks
stage sanitizer-build scripts/build.sh build-san --target unit_tests fuzzers
stage sanitizer-tests sanitized_unit_tests
stage fuzz scripts/fuzz.sh ${ZRK_FUZZ_SECONDS:-}
stage bench benchmarks
