#!/usr/bin/env bash
# `cmake --install` into an empty prefix: every installed example renders from the
# installed tree alone (each carries the footage it names), and the installed
# studio opens the installed example, not the source tree it was built from.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
studio=""
trap '[[ -n $studio ]] && kill "$studio" 2>/dev/null; rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
examples=$prefix/usr/share/doc/voxtera/examples
unset VOXTERA_PLUGIN VOXTERA_EXAMPLE
for name in example dolly spread; do
  [[ -f $examples/$name.json ]] || fail "no $name.json installed in $examples"
  "$prefix/usr/bin/voxtera" render "$examples/$name.json" -o "$prefix/$name.png" --frames 0 --downsample 4 \
    >/dev/null 2>"$prefix/err" || fail "the installed $name.json does not render: $(cat "$prefix/err")"
done

"$prefix/usr/bin/voxtera" studio --port 0 >"$prefix/studio.out" 2>&1 &
studio=$!
for _ in $(seq 100); do
  grep -q 'open http' "$prefix/studio.out" && break
  kill -0 "$studio" 2>/dev/null || break
  sleep 0.1
done
opened=$(sed -n 's/^voxtera studio: \(\/.*\)$/\1/p' "$prefix/studio.out" | head -1)
[[ $opened == "$(cd "$examples" && pwd -P)/example.json" ]] ||
  fail "the installed studio opened '${opened}', not the installed example: $(cat "$prefix/studio.out")"
echo "the installed examples render and the installed studio opens $opened"
