#!/usr/bin/env bash
# Builds the libFuzzer targets (the clang tree build-san) and runs each for a
# bounded time under a memory limit, in as many lanes as there are cores
# (ZRK_FUZZ_JOBS to change it); fails on any crash, hang or report.
#   scripts/fuzz.sh [SECONDS]
# The targets are dealt round the lanes, which run side by side; without
# SECONDS each lane shares ZRK_FUZZ_BUDGET seconds of wall time (default 360)
# equally among its targets, at most 60 each, so that the stage's length
# stays put as targets are added and no core idles while a lane has targets
# left (an odd target out would otherwise run alone for a whole share).
# The seed is fixed (ZRK_FUZZ_SEED, default 1) so a CI run repeats the
# exploration that was checked before it landed; set another to explore anew.
# The targets' own output is dropped (-close_fd_mask); libFuzzer's and the
# sanitizers' reports go to build-san/<target>.log, an input that failed to
# build-san/<target>-crash-... (or -timeout-, -leak-, -oom-).
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${ZRK_FUZZ_SEED:-1}
jobs=${ZRK_FUZZ_JOBS:-$(nproc)}
scripts/build.sh build-san --target fuzzers
shopt -s nullglob
targets=()
for f in build-san/fuzzers/*; do
  [[ -x "$f" && ! -d "$f" ]] && targets+=("$f")
done
budget=${ZRK_FUZZ_BUDGET:-360}
fixed=${1:-}

# Runs one target for $2 seconds; its exit status is the run's.
fuzz_one() {
  local f=$1 seconds=$2 name corpus_src work
  name=$(basename "$f")
  corpus_src=$(cat "build-san/fuzzers/$name.corpus" 2>/dev/null || true)
  work=build-san/corpus/$name
  mkdir -p "$work"
  local args=("$work")
  [[ -n "$corpus_src" && -d "$corpus_src" ]] && args+=("$corpus_src")
  "$f" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
       -close_fd_mask=3 -artifact_prefix="build-san/$name-" -print_final_stats=0 "${args[@]}" >"build-san/$name.log" 2>&1
}

# Runs lane $1's targets one after another, each for its share of the
# budget; reports each failure and fails if any target did.
run_lane() {
  local lane=$1 i count=0 seconds status=0 name
  for ((i = lane; i < ${#targets[@]}; i += jobs)); do count=$((count + 1)); done
  seconds=$((budget / count < 60 ? budget / count : 60))
  # libFuzzer reads a time of 0 as no limit.
  seconds=${fixed:-$((seconds > 0 ? seconds : 1))}
  for ((i = lane; i < ${#targets[@]}; i += jobs)); do
    name=$(basename "${targets[i]}")
    if ! fuzz_one "${targets[i]}" "$seconds"; then
      printf 'fuzz target %s failed:\n%s\n' "$name" "$(tail -40 "build-san/$name.log")"
      status=1
    fi
  done
  return $status
}

lanes=$((jobs < ${#targets[@]} ? jobs : ${#targets[@]}))
if [ -n "$fixed" ]; then each="${fixed}s each"; else each="${budget}s a lane"; fi
echo "fuzzing ${#targets[@]} targets in $lanes lanes, $each"
started=$SECONDS
status=0
pids=()
for ((lane = 0; lane < lanes; lane++)); do
  run_lane "$lane" &
  pids+=("$!")
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
echo "fuzzing took $((SECONDS - started))s"
exit $status
