#!/usr/bin/env bash
# Builds one tree, configuring it the first time (later builds re-configure by
# themselves when a CMake file changed):
#   scripts/build.sh [DIR] [cmake --build options, e.g. --target X]
# DIR build (default) is the gcc tree; build-san is the clang tree with
# AddressSanitizer, UBSan and the fuzz targets. ZRK_JOBS caps the parallel jobs;
# ZRK_DEBUG_INFO=OFF configures a new tree without debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
config=(-DZRK_DEBUG_INFO="${ZRK_DEBUG_INFO:-ON}")
if [ ! -f "$dir/build.ninja" ]; then
  case $dir in
    build-san) CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZRK_SANITIZE=ON -DZRK_FUZZ=ON "${config[@]}" >/dev/null ;;
    *) cmake -S . -B "$dir" -G Ninja "${config[@]}" >/dev/null ;;
  esac
fi
cmake --build "$dir" --parallel "${ZRK_JOBS:-$(nproc)}" "$@"
