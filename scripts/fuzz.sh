#!/usr/bin/env bash
# Builds the libFuzzer targets (the clang tree build-san) and runs each for a
# bounded time under a memory limit, as many at once as there are cores
# (ZRK_FUZZ_JOBS to change it); fails on any crash, hang or report.
#   scripts/fuzz.sh [SECONDS]
# Without SECONDS each target gets an equal share of ZRK_FUZZ_BUDGET seconds
# of wall time (default 360), at most 60, so that the stage's length stays
# put as targets are added.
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
rounds=$(((${#targets[@]} + jobs - 1) / jobs))
budget=${ZRK_FUZZ_BUDGET:-360}
share=$((budget / (rounds > 0 ? rounds : 1)))
seconds=${1:-$((share < 60 ? share : 60))}

# Runs one target; its exit status is the run's.
fuzz_one() {
  local f=$1 name corpus_src work
  name=$(basename "$f")
  corpus_src=$(cat "build-san/fuzzers/$name.corpus" 2>/dev/null || true)
  work=build-san/corpus/$name
  mkdir -p "$work"
  local args=("$work")
  [[ -n "$corpus_src" && -d "$corpus_src" ]] && args+=("$corpus_src")
  "$f" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
       -close_fd_mask=3 -artifact_prefix="build-san/$name-" -print_final_stats=0 "${args[@]}" >"build-san/$name.log" 2>&1
}

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at once"
started=$SECONDS
status=0
running=()
# Waits for the oldest running target and reports its failure.
reap() {
  local entry=${running[0]}
  running=("${running[@]:1}")
  if ! wait "${entry%%:*}"; then
    echo "fuzz target ${entry#*:} failed:"; tail -40 "build-san/${entry#*:}.log"; status=1
  fi
}
for f in "${targets[@]}"; do
  ((${#running[@]} < jobs)) || reap
  fuzz_one "$f" &
  running+=("$!:$(basename "$f")")
done
while ((${#running[@]} > 0)); do reap; done
echo "fuzzing took $((SECONDS - started))s"
exit $status
