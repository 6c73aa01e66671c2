#!/usr/bin/env bash
# Frames per second of the frei0r filter inside FFmpeg on a 1080p clip, against
# `voxtera render CLIP -o out.mp4 --jobs 1` of the same clip: both decode the
# clip, render every frame once through the plug-in and encode H.264. The two
# alternate ROUNDS times (default 3), so a busy machine slows both alike; the
# figures are medians. FRAMES (default 48) frames; LOOK (optional) a look file.
#   bash bench/frei0r_fps.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
rounds=${ROUNDS:-3}
frames=${FRAMES:-48}
look=${LOOK:+$(realpath "$LOOK")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export FREI0R_PATH=$build/bin/frei0r-1
unset VOXTERA_PLUGIN

ffmpeg -v error -f lavfi -i "testsrc2=s=1920x1080:r=24" -frames:v "$frames" -c:v libx264 -crf 18 -pix_fmt yuv420p clip.mp4
now() { date +%s.%N; }
seconds() {
  local t0
  t0=$(now)
  "$@" >/dev/null 2>&1
  echo "$(now) - $t0" | bc -l
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# A frame that passes through (no plug-in, a bad look) would make the filter look fast.
ffmpeg -v error -y -i clip.mp4 -frames:v 1 -vf "frei0r=voxtera:$look" check.png 2>check.err
if grep -q '^voxtera (frei0r)' check.err; then cat check.err >&2; exit 1; fi

settings=()
[[ -n $look ]] && settings=(--settings "$look")
: >ffmpeg.times
: >voxtera.times
for ((r = 0; r < rounds; r++)); do
  seconds ffmpeg -v error -y -i clip.mp4 -vf "frei0r=voxtera:$look" -c:v libx264 -crf 18 -preset medium ff.mp4 >>ffmpeg.times
  seconds "$build/bin/voxtera" render clip.mp4 -o vx.mp4 --jobs 1 "${settings[@]}" >>voxtera.times
done
ff=$(median <ffmpeg.times)
vx=$(median <voxtera.times)
printf 'frames %d at 1920 x 1080, look %s, median of %d\n' "$frames" "${look:-defaults}" "$rounds"
printf 'ffmpeg -vf frei0r=voxtera      %6.2f s  %6.2f fps\n' "$ff" "$(echo "$frames / $ff" | bc -l)"
printf 'voxtera render --jobs 1        %6.2f s  %6.2f fps\n' "$vx" "$(echo "$frames / $vx" | bc -l)"
printf 'ratio (frei0r / voxtera fps)   %6.2f\n' "$(echo "$vx / $ff" | bc -l)"
