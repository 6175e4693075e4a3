#!/usr/bin/env bash
# Installs what is missing, builds the program and what it loads at run time
# (not the tests), and starts it with the given options. The build's progress
# goes to standard error, so that standard output is the program's alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
scripts/build.sh build --target program >&2
exec build/gen/ZRK_TQB2_Tessel_Z44_UVO "$@"
