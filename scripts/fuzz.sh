#!/usr/bin/env bash
# Builds the libFuzzer targets (the clang tree build-san) and runs each for N seconds
# (default 60) under a memory limit; fails on any crash, hang or report.
# The seed is fixed (ZRK_FUZZ_SEED, default 1) so a CI run repeats the
# exploration that was checked before it landed; set another to explore anew.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${ZRK_FUZZ_SEED:-1}
scripts/build.sh build-san --target fuzzers
shopt -s nullglob
pids=()
for f in build-san/fuzzers/*; do
  [[ -x "$f" && ! -d "$f" ]] || continue
  name=$(basename "$f")
  corpus_src=$(cat "build-san/fuzzers/$name.corpus" 2>/dev/null || true)
  work=build-san/corpus/$name
  mkdir -p "$work"
  args=("$work")
  [[ -n "$corpus_src" && -d "$corpus_src" ]] && args+=("$corpus_src")
  echo "fuzzing $name for ${seconds}s"
  "$f" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
       -print_final_stats=0 "${args[@]}" >"build-san/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if ! wait "$pid"; then
    echo "fuzz target $name failed:"; tail -40 "build-san/$name.log"; status=1
  fi
done
exit $status
