#!/usr/bin/env bash
# Cross-builds the 32-bit Windows plug-in (Voxtera.aex), the voxtera command and
# the Windows test programs into build-win32/, installing the Debian packages
# the build and Wine need first (only those missing). Extra arguments go to the
# configure step, e.g. -DVOXTERA_BUILD_TESTS=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-windows.sh

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build-win32 -j"$(nproc)"
