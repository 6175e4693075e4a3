#!/usr/bin/env bash
# Installs what is missing, builds, and starts the platform with the given options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exe=build/gen/ZRK_TQB2_Tessel_Z44_UVO
if [ -x "$exe" ]; then
  exec "$exe" "$@"
fi
echo "ZRK_TQB2_Tessel_Z44_UVO $(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt): the program entry is not built yet"
