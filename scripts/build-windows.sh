#!/usr/bin/env bash
# Cross-builds the 32-bit Windows plug-in (Voxtera.aex), the voxtera command and
# the Windows test programs into build-win32/, installing the Debian packages
# the build and Wine need first (only those missing). Extra arguments go to the
# configure step, e.g. -DVOXTERA_BUILD_TESTS=OFF.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/build-windows.sh [CMAKE CONFIGURE OPTION ...]

Cross-builds the 32-bit Windows plug-in (Voxtera.aex), voxtera.exe and the Windows
test programs into build-win32/ with MinGW-w64, installing what the build and Wine
need first (scripts/setup-windows.sh, only what is missing).

Options after the script's name go to the configure step, e.g.
  bash scripts/build-windows.sh -DVOXTERA_BUILD_TESTS=OFF
HELP
  exit 0
fi
cd "$(dirname "$0")/.."

bash scripts/setup-windows.sh

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build-win32 -j"$(nproc)"
