#!/usr/bin/env bash
# Sets up, builds and renders the bundled example picture with the effect.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh voxtera voxtera_plugin  # the command and the plug-in; no tests, no benchmarks
mkdir -p out
build/bin/voxtera render examples/photo.png -o out/photo_points.png --background black "$@"
