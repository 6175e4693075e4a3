#!/usr/bin/env bash
# Builds one tree, configuring it the first time (later builds re-configure by
# themselves when a CMake file changed):
#   scripts/build.sh [DIR] [cmake --build options, e.g. --target X]
# DIR build (default) is the gcc tree; build-san is the clang tree with
# AddressSanitizer, UBSan and the fuzz targets. ZRK_JOBS caps the parallel jobs.
# ZRK_DEBUG_INFO=ON compiles with debug information (default OFF, the setting
# scripts/run.sh and scripts/test.sh share); a tree configured with the other
# setting is re-configured to this one.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
debug_info=${ZRK_DEBUG_INFO:-OFF}
config=(-DZRK_DEBUG_INFO="$debug_info")
configured=$(sed -n 's/^ZRK_DEBUG_INFO:BOOL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
if [ ! -f "$dir/build.ninja" ] || [ "$configured" != "$debug_info" ]; then
  echo "Configuring $dir (debug information $debug_info)" >&2
  case $dir in
    build-san) CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZRK_SANITIZE=ON -DZRK_FUZZ=ON "${config[@]}" >/dev/null ;;
    *) cmake -S . -B "$dir" -G Ninja "${config[@]}" >/dev/null ;;
  esac
fi
cmake --build "$dir" --parallel "${ZRK_JOBS:-$(nproc)}" "$@"
