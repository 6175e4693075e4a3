#!/usr/bin/env bash
# Installs what is missing, builds, and starts the platform with the given options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
exec build/gen/ZRK_TQB2_Tessel_Z44_UVO "$@"
