#!/usr/bin/env bash
# Checks that C++ files are formatted as .clang-format says, changing nothing.
#   scripts/check_format.sh          the files the last commit changed
#   scripts/check_format.sh BASE     the files changed since BASE (a commit)
#   scripts/check_format.sh --all    every tracked file (also when BASE is unknown,
#                                    as in a shallow clone)
# Prints what clang-format would change and exits 1 when a file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern=(':(glob)**/*.cpp' ':(glob)**/*.cc' ':(glob)**/*.h' ':(glob)**/*.hpp')
base=${1:-HEAD~1}
if [ "$base" != "--all" ] && ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "format: no commit $base here, checking every file"
  base=--all
fi
if [ "$base" = "--all" ]; then
  mapfile -t files < <(git ls-files -- "${pattern[@]}")
else
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- "${pattern[@]}")
fi
if ((${#files[@]} == 0)); then
  echo "format: no C++ files to check"
elif clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ${#files[@]} file(s) as .clang-format says"
else
  echo "format: run clang-format -i on the files above"
  exit 1
fi
