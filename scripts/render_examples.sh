#!/usr/bin/env bash
# Sets up and builds, then renders the example compositions (examples/*.json) into
# out/dolly/ and out/spread/. Extra arguments go to every render, e.g. --frames 0-5.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 examples/make_sequence.py examples/sequence 24
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
build/bin/voxtera render examples/dolly.json -o out/dolly/dolly_####.png --downsample 2 --jobs "$jobs" \
  --background black "$@"
build/bin/voxtera render examples/spread.json -o out/spread/spread_####.png --jobs "$jobs" --background black "$@"
