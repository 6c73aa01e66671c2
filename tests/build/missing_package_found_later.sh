#!/usr/bin/env bash
# A package missing at configure time is said once, by name; once it is installed,
# building again (no configure by hand) finds it and builds what needs it.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/include"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source/tests/build/missing_package" -B "$work/build" -DVOXTERA_SOURCE_DIR="$source" \
  -DCMAKE_INCLUDE_PATH="$work/include" >"$work/out" 2>"$work/err"
said=$(grep -c 'voxtera-probe-dev' "$work/err" || true)
[[ $said == 1 ]] || fail "the missing package was named $said times, not once:$(cat "$work/err")"
cmake --build "$work/build" >/dev/null
[[ ! -e $work/build/probe_built ]] || fail "built what needs a missing header"

sleep 1  # the install is newer than the configure, to the second
touch "$work/include/voxtera_probe.h"
cmake --build "$work/build" >"$work/out" 2>&1 || fail "building after the install failed: $(cat "$work/out")"
[[ -e $work/build/probe_built ]] || fail "building again after the install did not pick the header up"
if grep -q 'PROBE_INCLUDE_DIR.*NOTFOUND' "$work/build/CMakeCache.txt"; then
  fail "the cache still holds the miss"
fi
echo "missing package named once, found by the next build once installed"
