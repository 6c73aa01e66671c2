#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures
# and builds into build/: everything, or only the targets named as arguments.
# Safe to run again: it does nothing that is already done.
set -euo pipefail
cd "$(dirname "$0")/.."

# One list a capability (scripts/packages/*.list), so each names what it needs;
# VOXTERA_PACKAGES="build video" picks lists (default: every list).
lists=(scripts/packages/*.list)
if [ -n "${VOXTERA_PACKAGES:-}" ]; then
  lists=()
  for name in $VOXTERA_PACKAGES; do
    [ -f "scripts/packages/$name.list" ] || { echo "setup: no package list scripts/packages/$name.list" >&2; exit 2; }
    lists+=("scripts/packages/$name.list")
  done
fi
mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for p in "${packages[@]}"; do
  # "package@command": only wanted when the command is missing (Node.js may come from elsewhere)
  if [[ $p == *@* ]]; then
    command -v "${p#*@}" >/dev/null 2>&1 && continue
    p=${p%@*}
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build build -j"$(nproc)" "${targets[@]}"
