#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the whole build, every CTest test (unit, sc, e2e);
#   2. the layer order and the format of the last commit's C++ files;
#   3. one clang tree with AddressSanitizer + UBSan and fuzzing instrumentation:
#      the pure libraries' unit tests, then each fuzz target for a bounded time;
#      the tree builds at the lowest priority while stage 1's tests and stage
#      2 run, on the processor time they leave idle (the end-to-end tests
#      wait on the program much of their wall time), its output held back
#      until its stage;
#   4. a short pass of each benchmark (figures only, never pass/fail, but a
#      benchmark that fails or is skipped fails the stage; each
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
background=""
finish() {
  # A stage that failed leaves the background build running: end it.
  if [ -n "$background" ]; then
    kill -TERM -- "-$background" 2>/dev/null || true
    rm -f "$background_log" "$background_log.seconds"
  fi
  ((${#summary[@]})) && echo "cpu/wall seconds: ${summary[*]} | wall ${SECONDS}s"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
stage() {
  local name=$1 start started=$SECONDS
  shift
  echo "== $name"
  start=$(cpu_ticks)
  "$@"
  summary+=("$name $((($(cpu_ticks) - start) / tick))/$((SECONDS - started))")
}

# start_in_background NAME COMMAND...: runs the command at the lowest
# priority, in a process group of its own (so that a failed stage can end
# it), its output kept for finish_background, its wall seconds written to
# $background_log.seconds.
start_in_background() {
  background_name=$1
  shift
  background_log=$(mktemp)
  background_started=$SECONDS
  setsid bash -c 'nice -n 19 "$@"; status=$?; echo "$SECONDS" >"$0.seconds"; exit $status' \
    "$background_log" "$@" >"$background_log" 2>&1 &
  background=$!
}
# finish_background: waits for the background command as the stage of its
# name: its output, then its CPU seconds and its wall seconds from its
# start, the time it overlapped earlier stages included; its failure fails
# the run.
finish_background() {
  local start status=0 seconds
  echo "== $background_name (in the background since ${background_started}s)"
  start=$(cpu_ticks)
  wait "$background" || status=$?
  background=""
  cat "$background_log"
  seconds=$(cat "$background_log.seconds" 2>/dev/null || echo "?")
  rm -f "$background_log" "$background_log.seconds"
  ((status == 0)) || return $status
  summary+=("$background_name $((($(cpu_ticks) - start) / tick))/$seconds")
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
start_in_background sanitizer-build scripts/build.sh build-san --target unit_tests fuzzers
stage tests ctest --test-dir build --output-on-failure -j "$jobs"
stage checks checks
finish_background
stage sanitizer-tests sanitized_unit_tests
stage fuzz scripts/fuzz.sh ${ZRK_FUZZ_SECONDS:-}
stage bench benchmarks
