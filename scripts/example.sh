#!/usr/bin/env bash
# Sets up, builds and renders the bundled example picture with the effect.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building the command and the plug-in needs: no browser, no cluster, no fuzzer.
VOXTERA_PACKAGES="build video studio" bash scripts/setup.sh voxtera voxtera_plugin
mkdir -p out
build/bin/voxtera render examples/photo.png -o out/photo_points.png --background black "$@"
