#!/usr/bin/env bash
# Whole-process figures of `voxtera render`, each paired run by run with what it
# is measured against (the two alternate, so a busy machine slows both alike):
#   1. each object type at its defaults, 1920 x 1080, against voxtera_floor (and,
#      with OLD=BUILD_DIR, against that build's voxtera too, in the same alternation)
#   2. motion blur "Quality" Q against single passes of the same scene
#   3. examples/dolly.json with --jobs 1, 2, 4, ..., half the cores, all cores
#   4. time per megapixel, 0.25 to 8 MP, Point and Surface
#   5. peak resident memory of Point at 1080p and 4K
#   6. depth of field: a 1080p frame with it against the same frame without,
#      on all cores, on 4 (LP_NUM_THREADS, which the blur follows too) and
#      pinned to cores 0-3
#   7. resident memory of one process over a 48-frame shot, frame by frame
#   8. start-up: `voxtera --version` and a 64 x 64 render
#   9. the 48-frame dolly, --jobs 1, 2, 4, 8, cores, and its video at all cores
# Ratios are of medians. ROUNDS (default 5) pairs per figure; SHOT_ROUNDS
# (default 1) for the shots; ONLY=1,3 picks figures.
#   bash bench/whole_process.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
voxtera=$build/bin/voxtera
floor=$build/bin/voxtera_floor
rounds=${ROUNDS:-5}
shotRounds=${SHOT_ROUNDS:-1}
only=${ONLY:-1,2,3,4,5,6,7,8,9}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wants() { [[ ",$only," == *",$1,"* ]]; }
now() { date +%s.%N; }
# Seconds the command takes, its output dropped.
seconds() {
    local t0 t1
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    echo "$t1 - $t0" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ratio() { echo "scale=3; $1 / $2" | bc -l; }
picture() {  # WIDTH HEIGHT -> a PNG of the bundled photo at that size
    local out=$work/photo_$1x$2.png
    [[ -f $out ]] || ffmpeg -loglevel error -y -i "$here/examples/photo.png" -vf "scale=$1:$2" "$out"
    echo "$out"
}

echo "voxtera whole-process benchmark, $(date -u +%F\ %T) UTC, $cores cores, $(nproc --all) online"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) (the machine may be shared: read the ratios)"
hd=$(picture 1920 1080)

if wants 1; then
    echo
    echo "== 1. voxtera render 1920x1080 at defaults against the floor process ($rounds pairs, median s)"
    old=${OLD:+$OLD/bin/voxtera}
    if [[ -n $old ]]; then
        echo "(old: $old, run beside each pair)"
        printf '%-8s %10s %10s %10s %10s %7s %9s  %s\n' object render old floor build ratio 'old ratio' elements
    else
        printf '%-8s %10s %10s %10s %7s  %s\n' object render floor build ratio elements
    fi
    for object in point sphere surface grid; do
        renders=() olds=() floors=() builds=() info=""
        for ((k = 0; k < rounds; ++k)); do
            [[ -n $old ]] && olds+=("$(seconds "$old" render "$hd" -o "$work/out.png" --set objectType=$object)")
            renders+=("$(seconds "$voxtera" render "$hd" -o "$work/out.png" --set objectType=$object)")
            t0=$(now)
            info=$("$floor" "$object" "$hd")
            t1=$(now)
            build=$(sed -E 's/.*build_ms=([0-9.]+).*/\1/' <<<"$info")
            builds+=("$build")
            floors+=("$(echo "$t1 - $t0 - $build / 1000" | bc -l)")
        done
        r=$(median "${renders[@]}") f=$(median "${floors[@]}")
        b=$(echo "$(median "${builds[@]}") / 1000" | bc -l) elements=$(sed -E 's/ build_ms.*//' <<<"$info")
        if [[ -n $old ]]; then
            o=$(median "${olds[@]}")
            printf '%-8s %10.3f %10.3f %10.3f %10.3f %7s %9s  %s\n' "$object" "$r" "$o" "$f" "$b" "$(ratio "$r" "$f")" \
                "$(ratio "$o" "$f")" "$elements"
        else
            printf '%-8s %10.3f %10.3f %10.3f %7s  %s\n' "$object" "$r" "$f" "$b" "$(ratio "$r" "$f")" "$elements"
        fi
    done
    echo "(floor = the floor process's wall time less its build_ms, the geometry built before its clock)"
fi

if wants 2; then
    echo
    echo "== 2. motion blur: Quality Q against single passes, 1920x1080, shutter 180 ($rounds pairs)"
    printf '%-8s %3s %10s %10s %12s\n' object Q blurred single 'blur/((Q+1)*single)'
    for object in point sphere; do
        for q in 3; do
            blurred=() singles=()
            for ((k = 0; k < rounds; ++k)); do
                blurred+=("$(seconds "$voxtera" render "$hd" -o "$work/out.png" --set objectType=$object \
                    --set useCompositionsMotionBlur=off --set motionBlurQuality=$q)")
                singles+=("$(seconds "$voxtera" render "$hd" -o "$work/out.png" --set objectType=$object \
                    --set enableMotionBlur=off)")
            done
            b=$(median "${blurred[@]}") s=$(median "${singles[@]}")
            printf '%-8s %3d %10.3f %10.3f %12s\n' "$object" "$q" "$b" "$s" "$(ratio "$b" "$(echo "($q + 1) * $s" | bc -l)")"
        done
    done
    echo "(whole processes: the single pass carries the process's fixed cost once, the blurred frame too)"
fi

if wants 3; then
    echo
    echo "== 3. examples/dolly.json (24 frames, spheres, Quality 3): --jobs N ($shotRounds round(s), median s)"
    jobsList=(1)
    for ((n = 2; n <= cores / 2; n *= 2)); do jobsList+=("$n"); done
    ((cores / 2 > 1)) && [[ " ${jobsList[*]} " != *" $((cores / 2)) "* ]] && jobsList+=("$((cores / 2))")
    jobsList+=("$cores")
    # "shared": each worker gets cores / jobs llvmpipe threads (the default);
    # "every core": LP_NUM_THREADS=cores in every worker, as before that.
    declare -A shot crowded
    for ((k = 0; k < shotRounds; ++k)); do
        for n in "${jobsList[@]}"; do
            rm -rf "$work/dolly" && mkdir -p "$work/dolly"
            shot[$n]+=" $(seconds "$voxtera" render "$here/examples/dolly.json" -o "$work/dolly/f####.png" --jobs "$n")"
            rm -rf "$work/dolly" && mkdir -p "$work/dolly"
            crowded[$n]+=" $(seconds env LP_NUM_THREADS="$cores" "$voxtera" render "$here/examples/dolly.json" \
                -o "$work/dolly/f####.png" --jobs "$n")"
        done
    done
    one=$(median ${shot[1]})
    printf '%6s %10s %10s %14s %12s\n' jobs seconds speed-up 'per job / one' 'every core'
    for n in "${jobsList[@]}"; do
        t=$(median ${shot[$n]})
        up=$(ratio "$one" "$t")
        printf '%6d %10.2f %10s %14s %12.2f\n' "$n" "$t" "$up" "$(ratio "$up" "$n")" "$(median ${crowded[$n]})"
    done
fi

if wants 4; then
    echo
    echo "== 4. time per megapixel, downsample 1 ($rounds runs each, median)"
    echo "(a whole process has a fixed part; 'added per MP' is the cost of the megapixels over the smallest size)"
    printf '%-8s %11s %6s %9s %11s %14s\n' object size MP seconds 's per MP' 'added per MP'
    for object in point surface; do
        t0="" mp0=""
        for size in 667x375 1000x500 1414x707 1920x1080 2828x1414 3840x2160; do
            w=${size%x*} h=${size#*x}
            input=$(picture "$w" "$h")
            times=()
            for ((k = 0; k < rounds; ++k)); do
                times+=("$(seconds "$voxtera" render "$input" -o "$work/out.png" --set objectType=$object)")
            done
            t=$(median "${times[@]}") mp=$(echo "$w * $h / 1000000" | bc -l)
            added=-
            if [[ -z $t0 ]]; then t0=$t mp0=$mp; else added=$(printf '%.3f' "$(echo "($t - $t0) / ($mp - $mp0)" | bc -l)"); fi
            printf '%-8s %11s %6.2f %9.3f %11.3f %14s\n' "$object" "$size" "$mp" "$t" "$(echo "$t / $mp" | bc -l)" "$added"
        done
    done
fi

if wants 5; then
    echo
    echo "== 5. peak resident memory, Point at defaults"
    for size in 1920x1080 3840x2160; do
        input=$(picture "${size%x*}" "${size#*x}")
        kb=$(/usr/bin/time -v "$voxtera" render "$input" -o "$work/out.png" --set objectType=point 2>&1 >/dev/null |
             sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+).*/\1/p')
        printf 'point %-10s %8.1f MB\n' "$size" "$(echo "$kb / 1024" | bc -l)"
    done
fi

# examples/dolly.json lengthened to 48 frames, its keys at 0 and 47.
dolly48() {
    local out=$work/dolly48.json
    [[ -f $out ]] || python3 - "$here/examples" "$out" <<'PY'
import json, os, sys
examples, out = sys.argv[1], sys.argv[2]
shot = json.load(open(os.path.join(examples, "dolly.json")))
shot["composition"]["duration"] = 48
def stretch(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "keys":
                for k in value:
                    k[0] = round(k[0] * 47 / 23)
            else:
                stretch(value)
    elif isinstance(node, list):
        for item in node:
            stretch(item)
stretch(shot)
for layer in shot["layers"]:
    if "source" in layer:
        layer["source"] = os.path.join(examples, layer["source"])
json.dump(shot, open(out, "w"))
PY
    echo "$out"
}

if wants 6; then
    echo
    echo "== 6. depth of field, 1920x1080 spheres: with it against without ($rounds pairs, median s)"
    printf '%-10s %10s %10s %7s\n' threads without with ratio
    dof=(--set objectType=Sphere --set focalDistance=200 --set aperture=8 --set useCompositionCamera=off)
    # "cores 0-3": the process pinned to four cores, so llvmpipe and the blur
    # find four wherever they look.
    for threads in all 4 "cores 0-3"; do
        run=(env)
        [[ $threads == 4 ]] && run=(env LP_NUM_THREADS=4)
        [[ $threads == "cores 0-3" ]] && run=(taskset -c 0-3)
        without=() with=() pairs=()
        for ((k = 0; k < rounds; ++k)); do
            a=$(seconds "${run[@]}" "$voxtera" render "$hd" -o "$work/out.png" "${dof[@]}" --set depthOfField=off)
            b=$(seconds "${run[@]}" "$voxtera" render "$hd" -o "$work/out.png" "${dof[@]}" --set depthOfField=on)
            without+=("$a") with+=("$b") pairs+=("$(ratio "$b" "$a")")
        done
        a=$(median "${without[@]}") b=$(median "${with[@]}")
        printf '%-10s %10.3f %10.3f %7s  (median of the pairs %s, from %s to %s)\n' "$threads" "$a" "$b" \
            "$(ratio "$b" "$a")" "$(median "${pairs[@]}")" "$(printf '%s\n' "${pairs[@]}" | sort -g | head -1)" \
            "$(printf '%s\n' "${pairs[@]}" | sort -g | tail -1)"
    done
fi

if wants 7; then
    echo
    echo "== 7. resident memory of one process (--jobs 1) over the 48-frame dolly, sampled every 0.1 s"
    shot48=$(dolly48)
    rm -rf "$work/mem" && mkdir -p "$work/mem"
    "$voxtera" render "$shot48" -o "$work/mem/f####.png" --jobs 1 >/dev/null 2>&1 &
    pid=$!
    samples=$work/mem.txt
    : >"$samples"
    while kill -0 "$pid" 2>/dev/null; do
        kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [[ -n $kb ]] && echo "$(find "$work/mem" -name '*.png' | wc -l) $kb" >>"$samples"
        sleep 0.1
    done
    wait "$pid" || true
    # The largest reading while frame n was being drawn (n frames written).
    awk '{ if ($2 > most[$1]) most[$1] = $2 } END { for (n in most) print n, most[n] }' "$samples" | sort -n >"$work/mem_by_frame.txt"
    second=$(awk '$1 == 2 {print $2}' "$work/mem_by_frame.txt")
    last=$(awk '$1 < 48 {v = $2} END {print v}' "$work/mem_by_frame.txt")
    peak=$(awk '{ if ($2 > m) m = $2 } END {print m}' "$work/mem_by_frame.txt")
    printf 'after frame 2: %.1f MB, last frame: %.1f MB (growth %s %%), peak %.1f MB\n' \
        "$(echo "$second / 1024" | bc -l)" "$(echo "$last / 1024" | bc -l)" \
        "$(echo "scale=1; 100 * ($last - $second) / $second" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
    # A heap kept between frames climbs to its largest frame and stays there; a
    # heap given back falls between frames: the lowest frame from the second on tells which.
    read -r lowest highest < <(awk '$1 >= 2 && $1 < 48 { if (lo == "" || $2 < lo) lo = $2; if ($2 > hi) hi = $2 }
        END {print lo, hi}' "$work/mem_by_frame.txt")
    printf 'frames 2 to 47: lowest %.1f MB, highest %.1f MB\n' "$(echo "$lowest / 1024" | bc -l)" "$(echo "$highest / 1024" | bc -l)"
    echo "peak of one worker at --jobs $cores (each renders its share of the frames):"
    rm -rf "$work/mem" && mkdir -p "$work/mem"
    /usr/bin/time -v "$voxtera" render "$shot48" -o "$work/mem/f####.png" --jobs "$cores" 2>&1 >/dev/null |
        sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+).*/  largest process: \1 kB/p'
fi

if wants 8; then
    echo
    echo "== 8. start-up ($rounds runs, median s)"
    tiny=$(picture 64 64)
    versions=() smalls=()
    for ((k = 0; k < rounds; ++k)); do
        versions+=("$(seconds "$voxtera" --version)")
        smalls+=("$(seconds "$voxtera" render "$tiny" -o "$work/out.png")")
    done
    printf 'voxtera --version %8.3f\n64 x 64 render    %8.3f\n' "$(median "${versions[@]}")" "$(median "${smalls[@]}")"
fi

if wants 9; then
    echo
    echo "== 9. the 48-frame dolly (720 x 480 spheres, Quality 3): --jobs N ($shotRounds round(s), median s)"
    shot48=$(dolly48)
    jobsList=(1 2 4 8 "$cores")
    declare -A times48 cpu48 faults48
    pngs=() videos=()
    for ((k = 0; k < shotRounds; ++k)); do
        for n in "${jobsList[@]}"; do
            rm -rf "$work/d48" && mkdir -p "$work/d48"
            # The CPU of the parent and every worker: what the cores must hold, whatever --jobs.
            /usr/bin/time -f '%e %U %S %R' -o "$work/time48" "$voxtera" render "$shot48" -o "$work/d48/f####.png" \
                --jobs "$n" >/dev/null 2>&1
            read -r wall user sys faults <"$work/time48"
            times48[$n]+=" $wall"
            cpu48[$n]+=" $(echo "$user + $sys" | bc -l)"
            faults48[$n]+=" $faults"
        done
        rm -f "$work/d48.mp4"
        videos+=("$(seconds "$voxtera" render "$shot48" -o "$work/d48.mp4" --jobs "$cores")")
        rm -rf "$work/d48" && mkdir -p "$work/d48"
        pngs+=("$(seconds "$voxtera" render "$shot48" -o "$work/d48/f####.png" --jobs "$cores")")
    done
    one=$(median ${times48[1]})
    # Page faults (the parent's and every worker's) are each a fresh page the
    # kernel clears: what a frame costs in memory first touched, whatever the load.
    printf '%6s %10s %10s %14s %10s %12s %13s\n' jobs seconds speed-up 'per job / one' 'CPU s' 'cores used' 'faults/frame'
    for n in "${jobsList[@]}"; do
        t=$(median ${times48[$n]}) c=$(median ${cpu48[$n]}) f=$(median ${faults48[$n]})
        up=$(ratio "$one" "$t")
        printf '%6d %10.2f %10s %14s %10.1f %12s %13d\n' "$n" "$t" "$up" "$(ratio "$up" "$n")" "$c" "$(ratio "$c" "$t")" \
            "$(awk -v f="$f" 'BEGIN { printf "%d", f / 48 }')"
    done
    echo "(at most cores x one / CPU s of --jobs cores: $(ratio "$(echo "$cores * $one" | bc -l)" "$(median ${cpu48[$cores]})") x here)"
    v=$(median "${videos[@]}") p=$(median "${pngs[@]}")
    printf 'video (H.264) at --jobs %d: %.2f s, PNG sequence %.2f s, ratio %s\n' "$cores" "$v" "$p" "$(ratio "$v" "$p")"
fi
