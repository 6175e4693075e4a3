#!/usr/bin/env bash
# Builds one tree, configuring it the first time (later builds re-configure by
# themselves when a CMake file changed):
#   scripts/build.sh [DIR] [cmake --build options, e.g. --target X]
# Every tree is compiled by clang and linked by lld. DIR build (default) is the
# tree of the program, its tests and benchmarks; build-san adds AddressSanitizer,
# UBSan and the fuzz targets. ZRK_JOBS caps the parallel jobs.
# ZRK_DEBUG_INFO=ON compiles with debug information (default OFF, the setting
# scripts/run.sh and scripts/test.sh share). A tree configured with another
# debug-information setting or another compiler is configured afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
export CC=clang CXX=clang++
debug_info=${ZRK_DEBUG_INFO:-OFF}
config=(-DZRK_DEBUG_INFO="$debug_info")
case $dir in
  build-san) config+=(-DZRK_SANITIZE=ON -DZRK_FUZZ=ON) ;;
esac
configured() { sed -n "s/^$1:[A-Z]*=//p" "$dir/CMakeCache.txt" 2>/dev/null || true; }
if [ ! -f "$dir/build.ninja" ] || [ "$(configured ZRK_DEBUG_INFO)" != "$debug_info" ] ||
  [ "$(configured CMAKE_CXX_COMPILER)" != "$(command -v "$CXX")" ]; then
  echo "Configuring $dir (debug information $debug_info, $CXX)" >&2
  cmake --fresh -S . -B "$dir" -G Ninja "${config[@]}" >/dev/null
fi
cmake --build "$dir" --parallel "${ZRK_JOBS:-$(nproc)}" "$@"
