#!/usr/bin/env bash
# Renders the pictures the README shows into docs/images/.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/readme_pictures.sh

Sets up and builds (scripts/setup.sh), then renders the pictures README.md and the
docs/ pages show into docs/images/; each line of the script is the command for one
picture. Takes no options.
HELP
  exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
v=build/bin/voxtera
p=examples/photo.png
d=docs/images
mkdir -p "$d"
# The main job's shot (examples/example.json), the still it writes
$v render examples/example.json -o $d/example.png --frames 24
$v render $p -o $d/points.png --background black
$v render $p -o $d/spheres.png --set objectType=Sphere --background black
$v render $p -o $d/surface.png --set objectType=Surface --set blendingMode=Normal --set twistY=60 --set wrapX=-60 \
   --set enableFog=on --set fogStartingDepth=400 --set fogEndingDepth=1200 --background black
$v render $p -o $d/driven_grid.png --set objectType=Grid --set enableLayerDriver=on --driver-layer $p \
   --set applyDriverToZ=-300 --set rotationY=40 --background black
$v render $p -o $d/dof_on.png --set objectType=Sphere --set rotationY=60 --set cameraPositionZ=-300 \
   --set sphereXDownsample=12 --set sphereYDownsample=12 --set sphereSize=5 --set depthOfField=on \
   --set focalDistance=200 --set enableMotionBlur=off --background black
# The looks in presets/, small.
for look in lit-spheres wavy-grid dust-cloud foggy-surface; do
  $v render $p -o $d/preset_$look.png --settings presets/$look.json --downsample 2 --background black
done
