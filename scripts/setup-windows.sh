#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its checks under Wine need (only
# what is missing): the MinGW-w64 cross compiler, its zlib, GoogleTest's sources,
# and for running, Wine with its 32-bit side and the i386 OSMesa behind Wine's
# bitmap rendering contexts. The i386 packages need the i386 architecture added
# and the package lists read again first, so they have their own installer
# rather than a list under scripts/packages/ (which holds amd64 packages only).
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/setup-windows.sh

Installs what the 32-bit Windows build and its checks under Wine need, only what is
missing: the MinGW-w64 cross compiler, its zlib, GoogleTest's sources, Wine with its
32-bit side and the i386 OSMesa (adding the i386 architecture first). Uses apt-get,
as root or through sudo. Takes no options.
HELP
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

packages=(build-essential cmake g++-mingw-w64-i686 libz-mingw-w64-dev
          libstb-dev nlohmann-json3-dev libcli11-dev googletest
          wine wine32:i386 libosmesa6:i386)
update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture (for Wine's 32-bit side)" >&2
  $sudo dpkg --add-architecture i386
  update=1
fi
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
elif [ "$update" -eq 1 ]; then
  $sudo apt-get update -qq
fi
