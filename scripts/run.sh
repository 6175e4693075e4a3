#!/usr/bin/env bash
# Installs what is missing, builds the program and what it loads at run time
# (not the tests), and starts it with the given options. The build's progress
# goes to standard error, so that standard output is the program's alone.
# The program starts in the caller's folder, so that the relative paths of
# its options (--load, --config, --log, out_file, checkpoints) are the
# caller's; the setup and the build find the repository by themselves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >&2
"$root/scripts/build.sh" build --target program >&2
exec "$root/build/gen/ZRK_TQB2_Tessel_Z44_UVO" "$@"
