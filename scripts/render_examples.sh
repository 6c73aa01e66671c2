#!/usr/bin/env bash
# Sets up and builds, then renders the example compositions (examples/*.json) into
# out/dolly/ and out/spread/. Extra arguments go to every render, e.g. --frames 0-5.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/render_examples.sh [RENDER OPTION ...]

Sets up and builds (scripts/setup.sh), writes the image sequence spread.json uses
(examples/sequence/), then renders examples/dolly.json into out/dolly/ and
examples/spread.json into out/spread/ as PNG frames over black.

Options after the script's name go to every render, e.g.
  bash scripts/render_examples.sh --frames 0-5
HELP
  exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 examples/make_sequence.py examples/sequence 24
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
build/bin/voxtera render examples/dolly.json -o out/dolly/dolly_####.png --downsample 2 --jobs "$jobs" \
  --background black "$@"
build/bin/voxtera render examples/spread.json -o out/spread/spread_####.png --jobs "$jobs" --background black "$@"
