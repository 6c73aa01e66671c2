#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures
# and builds into build/: everything, or only the targets named as arguments.
# Safe to run again: it does nothing that is already done.
set -euo pipefail
usage() {
  cat <<'HELP'
usage: bash scripts/setup.sh [--for-product] [TARGET ...]

Installs the missing Debian packages of scripts/packages/*.list (with apt-get, as
root or through sudo), configures build/ (RelWithDebInfo) and builds every target,
or only the TARGETs named. Safe to run again.

  --for-product   install only the lists the product's build uses (build, video,
                  studio, frei0r and openfx where present), not the tools only the
                  tests use (browser, Slurm, fuzzer, packaging, frei0r hosts)
  -h, --help      this text

Environment:
  VOXTERA_PACKAGES="build video"  the lists to install, by name (overrides both)
  VOXTERA_OPENFX_SDK=DIR          the OpenFX SDK to build the OpenFX module with
                                  (default: ../shared/openfx beside the source tree,
                                  when that folder exists)
HELP
}
product=""
while [[ $# -gt 0 && $1 == -* ]]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --for-product) product=1; shift ;;
    *) echo "setup: unknown option $1 (allowed: --for-product, --help)" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."

# One list a capability (scripts/packages/*.list), so each names what it needs.
lists=(scripts/packages/*.list)
names=${VOXTERA_PACKAGES:-}
if [[ -z $names && -n $product ]]; then
  names="build video studio frei0r"
  [[ -f scripts/packages/openfx.list ]] && names+=" openfx"
fi
if [ -n "$names" ]; then
  lists=()
  for name in $names; do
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

# The OpenFX module builds against the SDK's headers, which no Debian package holds.
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
openfx=${VOXTERA_OPENFX_SDK:-../shared/openfx}
if [ -d "$openfx" ]; then
  config+=("-DVOXTERA_OPENFX_SDK=$(cd "$openfx" && pwd)")
elif [ -n "${VOXTERA_OPENFX_SDK:-}" ]; then
  echo "setup: VOXTERA_OPENFX_SDK=$VOXTERA_OPENFX_SDK is not a folder; it must name the OpenFX SDK's root" >&2
  exit 2
fi
# Missing optional packages are said on stderr, one line each.
cmake -S . -B build "${config[@]}" >/dev/null
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build build -j"$(nproc)" "${targets[@]}"
