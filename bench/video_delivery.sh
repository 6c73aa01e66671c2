#!/usr/bin/env bash
# A 1080p H.264 clip as footage delivered as a video against the same shot as a
# PNG sequence, at --jobs = cores, in alternating pairs (one run, so the load is
# shared alike); then `voxtera encode` of the sequence alone, and the clip's
# decode alone (is the footage what limits it?). Prints each pair, the medians
# and the load average before and after.
#
#   bash bench/video_delivery.sh [VOXTERA]   (default build/bin/voxtera)
#   PAIRS=7 JOBS=15 FORMAT=mp4 FRAMES=48 OLD=/path/to/other/voxtera bash bench/video_delivery.sh
# FRAMES: the clip's length (the encoder's look-ahead flush after the last frame is a fixed cost a longer shot spreads).
# With OLD, every round also runs that build's video and encode, for a before/after.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
v=${1:-$here/build/bin/voxtera}
pairs=${PAIRS:-5}
jobs=${JOBS:-$(nproc)}
format=${FORMAT:-mp4}
old=${OLD:-}
frames=${FRAMES:-48}
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=24 -frames:v "$frames" -c:v libx264 -pix_fmt yuv420p "$w/clip.mp4"
seconds() {
    local a b
    a=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    b=$(date +%s.%N)
    echo "$b - $a" | bc -l
}
median() { sort -g | awk '{a[NR] = $1} END {printf "%.3f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $jobs jobs; $frames frames 1920x1080 to .$format"
: >"$w/png" && : >"$w/video" && : >"$w/ratio" && : >"$w/old" && : >"$w/enc" && : >"$w/oldenc"
mkdir -p "$w/seq"
for ((r = 1; r <= pairs; r++)); do
    rm -f "$w"/seq/*
    # With OLD, every other round runs that build's video first, so neither gets the quieter turn.
    if [ -n "$old" ] && ((r % 2 == 0)); then
        o=$(seconds "$old" render "$w/clip.mp4" -o "$w/old.$format" --jobs "$jobs")
    fi
    p=$(seconds "$v" render "$w/clip.mp4" -o "$w/seq/f_####.png" --jobs "$jobs")
    m=$(seconds "$v" render "$w/clip.mp4" -o "$w/out.$format" --jobs "$jobs")
    line=$(printf "pair %d: png %.2f s, %s %.2f s, ratio %.3f" "$r" "$p" "$format" "$m" "$(echo "$m / $p" | bc -l)")
    echo "$p" >>"$w/png"
    echo "$m" >>"$w/video"
    echo "$m / $p" | bc -l >>"$w/ratio"
    e=$(seconds "$v" encode "$w/seq/f_####.png" -o "$w/enc.$format")
    echo "$e" >>"$w/enc"
    line+=$(printf "; encode %.2f s" "$e")
    if [ -n "$old" ]; then
        ((r % 2 == 0)) || o=$(seconds "$old" render "$w/clip.mp4" -o "$w/old.$format" --jobs "$jobs")
        oe=$(seconds "$old" encode "$w/seq/f_####.png" -o "$w/oldenc.$format")
        echo "$o / $p" | bc -l >>"$w/old"
        echo "$oe" >>"$w/oldenc"
        line+=$(printf "; old %s %.2f s (ratio %.3f), old encode %.2f s" "$format" "$o" "$(echo "$o / $p" | bc -l)" "$oe")
    fi
    echo "$line"
done
echo "medians: png $(median <"$w/png") s, $format $(median <"$w/video") s, ratio $(median <"$w/ratio"), encode alone $(median <"$w/enc") s"
[ -n "$old" ] && echo "old: ratio $(median <"$w/old"), encode alone $(median <"$w/oldenc") s"
echo "decode of the clip alone, one thread: $(printf "%.2f" "$(seconds ffmpeg -threads 1 -i "$w/clip.mp4" -f null -)") s"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
