#!/usr/bin/env bash
# Cross-builds the 32-bit Windows plug-in (Voxtera.aex), the voxtera command and
# the Windows test programs into build-win32/, installing the Debian packages
# the build and Wine need first (only those missing). Extra arguments go to the
# configure step, e.g. -DVOXTERA_BUILD_TESTS=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Wine runs the 32-bit programs; the i386 OSMesa is the Mesa behind Wine's
# bitmap rendering contexts.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture (for Wine's 32-bit side)" >&2
  $sudo dpkg --add-architecture i386
fi
packages=(build-essential cmake g++-mingw-w64-i686 libz-mingw-w64-dev
          libstb-dev nlohmann-json3-dev libcli11-dev googletest
          wine wine32:i386 libosmesa6:i386)
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build-win32 -j"$(nproc)"
