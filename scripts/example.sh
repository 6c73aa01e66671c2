#!/usr/bin/env bash
# The main job: installs what the build uses, builds the command, the plug-in and its
# modules, then renders the bundled example shot (examples/example.json).
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/example.sh [RENDER OPTION ...]

Installs the Debian packages the build uses (missing ones only, through apt-get),
builds the voxtera command, the plug-in and its modules (video, studio, frei0r, and
the others the build finds) into build/, then renders the bundled example,
examples/example.json (the photo as lit spheres in fog, an eased camera move), to
out/example.mp4 and one still, out/example.png. It prints what it wrote and the
command that opens the same shot in the studio.

Options after the script's name go to both `voxtera render` calls, e.g.
  bash scripts/example.sh --set sphereSize=12
  bash scripts/example.sh --downsample 2
HELP
  exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh --for-product voxtera_product
mkdir -p out
jobs=$(nproc)
(( jobs > 8 )) && jobs=8
build/bin/voxtera render examples/example.json -o out/example.mp4 --jobs "$jobs" "$@"
build/bin/voxtera render examples/example.json -o out/example.png --frames 24 "$@"
echo "Open the same shot in the studio: build/bin/voxtera studio examples/example.json"
