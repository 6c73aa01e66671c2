#!/usr/bin/env bash
# Builds the 32-bit Windows plug-in and programs (scripts/build-windows.sh) and
# the Linux build (scripts/setup.sh), then checks the Windows build under Wine:
# the DLL's exports, imports and PiPL resource, the unit tests that hold under
# Wine, `voxtera info` and `voxtera render`, and the blur and the frames against
# the Linux build's. Part of the test command (scripts/test.sh), so CI runs it.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: bash scripts/test-windows.sh

Builds the 32-bit Windows build (scripts/build-windows.sh) and the Linux build
(scripts/setup.sh), then checks the Windows build under Wine: the DLL's exports,
imports and PiPL resource, the unit tests, voxtera.exe info and render, and the blur
and frames against the Linux build's. Takes no options.
HELP
  exit 0
fi
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh
bash scripts/setup.sh

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko set-up when the prefix is made
win=build-win32/bin
native=build-win32/native-tools
out=out/win32
mkdir -p "$out"
failed=0

check() {  # check NAME COMMAND...: runs COMMAND, reports ok or FAIL
  local name=$1
  shift
  if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; failed=$((failed + 1)); fi
}
wine_run() { wine "$@" | tr -d '\r'; }  # Windows programs end their lines with CR LF
pipl_hex() { sed -n 's/.*"pipl": *"\([0-9a-f]*\)".*/\1/p'; }

wineboot --init >/dev/null 2>&1 || true  # makes the Wine prefix on the first run

echo "== the plug-in DLL"
exports=$(i686-w64-mingw32-objdump -p $win/Voxtera.aex |
          sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/{/Table/d;s/^.*\] //p}')
check "Voxtera.aex exports exactly main (exports: $(echo $exports))" test "$exports" = "main"
imports=$(i686-w64-mingw32-objdump -p $win/Voxtera.aex | sed -n 's/^.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
check "Voxtera.aex imports system DLLs only ($imports)" \
  test "$imports" = "GDI32.DLL GLU32.DLL KERNEL32.DLL MSVCRT.DLL OPENGL32.DLL "

echo "== voxtera info"
info=$(wine_run $win/voxtera.exe info || true)
echo "$info"
check "info reads the effect's name from the PiPL" grep -q '^name  *Voxtera$' <<<"$info"
check "info reads the match name from the PiPL" grep -q '^match name  *QLMK Voxtera$' <<<"$info"
check "info shows the about text" grep -q '^about  *Voxtera  V2\.01$' <<<"$info"
windows_pipl=$(wine_run $win/voxtera.exe info --json | pipl_hex || true)
dumped_pipl=$(od -An -v -tx1 build-win32/shell/pipl.bin | tr -d ' \n')
linux_pipl=$(build/bin/voxtera info --json | pipl_hex)
check "the PIPL resource holds the bytes of pipl.bin" test -n "$windows_pipl" -a "$windows_pipl" = "$dumped_pipl"
check "the PIPL resource holds the bytes of the Linux library's pipl section" test "$windows_pipl" = "$linux_pipl"

echo "== unit tests under Wine"
check "shell_tests" wine $win/shell_tests.exe --gtest_brief=1
check "params_tests" wine $win/params_tests.exe --gtest_brief=1
# Wine's llvmpipe draws 24-bit bitmaps wrongly (runs of pixels left out), so the
# tests that render take softpipe. Left out: what a 24-bit bitmap cannot show
# under Wine (alpha: it has no alpha bits, so alpha reads 255), and the size
# limit of the Linux stand-in's surfaces, which Wine's bitmaps do not share.
no_alpha="ViewSetup.ClearsToTransparentBlackAndEnablesTheAlphaTest:RenderFrame.LayerColoursComeBackInHostOrderAndEmptyAreasAreTransparent:RenderFrame.TransparentLayerGivesTransparentFrame:ReadPlanes.TopLeftPixelLandsAtOutputOriginInHostOrder"
size_limit="DirectRender.ContextThatCannotBeMadeCurrentIsReportedAndLeavesTheOutput"
for t in view scene render; do
  check "${t}_tests (softpipe; without the alpha and surface-limit tests)" \
    env GALLIUM_DRIVER=softpipe wine $win/${t}_tests.exe --gtest_brief=1 "--gtest_filter=-$no_alpha:$size_limit"
done

echo "== the depth-of-field blur, Windows against Linux"
windows_blur=$(wine_run $win/voxtera_blur_fingerprint.exe || true)
linux_blur=$($native/voxtera_blur_fingerprint || true)
echo "$windows_blur"
check "blur sums and bytes are bit for bit the Linux build's" test -n "$windows_blur" -a "$windows_blur" = "$linux_blur"

echo "== voxtera render"
check "render examples/photo.png" wine_run $win/voxtera.exe render examples/photo.png -o $out/photo.png
# The frames as the effect wrote them (premultiplied): Windows alpha is 255
# wherever Linux has coverage below 1, so RGB is compared, alpha only counted.
render_pair() {  # render_pair NAME DRIVER ARGS...
  local name=$1 driver=$2
  shift 2
  GALLIUM_DRIVER=$driver wine_run $win/voxtera.exe render "$@" -o $out/${name}_windows.png --premultiplied >/dev/null
  GALLIUM_DRIVER=$driver build/bin/voxtera render "$@" -o $out/${name}_linux.png --premultiplied >/dev/null
}
render_pair photo_llvmpipe llvmpipe examples/photo.png
echo "llvmpipe, Windows against Linux: $($native/voxtera_png_diff $out/photo_llvmpipe_windows.png $out/photo_llvmpipe_linux.png || true)"
render_pair photo_softpipe softpipe examples/photo.png
check "softpipe, Windows against Linux: at most 1% of the pixels differ in RGB" \
  $native/voxtera_png_diff $out/photo_softpipe_windows.png $out/photo_softpipe_linux.png --max-rgb-pixels 3456
# The blur itself is exact (above); the two Mesa builds hand it depth values
# that differ in their last bits.
render_pair surface_dof softpipe examples/photo.png --set objectType=Surface --set depthOfField=on
check "softpipe, Surface with depth of field: no pixel differs by more than 1 in RGB" \
  $native/voxtera_png_diff $out/surface_dof_windows.png $out/surface_dof_linux.png --max-rgb-step 1

echo "== paths as Wine and MSYS users write them"
rm -f $out/absolute.png
check "an absolute path starting with / is a path, not an option" \
  wine_run $win/voxtera.exe render "$PWD/examples/photo.png" -o "$PWD/$out/absolute.png" --downsample 8
check "... and the picture is written there" test -s $out/absolute.png

echo "== a composition file"
# The dolly without its background plate: under Wine the effect's bitmap has no
# alpha, so the effect's layer would cover the plate where Linux lets it show.
sed -e 's#"source": "#"source": "'"$PWD"'/examples/#' \
    -e 's#"source": "\([^"]*\)/plate.png"}#"source": "\1/plate.png", "visible": false}#' \
    examples/dolly.json >$out/dolly_no_plate.json
grep -q '"visible": false' $out/dolly_no_plate.json
GALLIUM_DRIVER=softpipe wine_run $win/voxtera.exe render $out/dolly_no_plate.json --frames 0 --premultiplied \
  -o $out/dolly_windows_####.png >/dev/null
GALLIUM_DRIVER=softpipe build/bin/voxtera render $out/dolly_no_plate.json --frames 0 --premultiplied \
  -o $out/dolly_linux_####.png >/dev/null
check "dolly.json frame 0 (spheres, lights, motion blur): at most 1% differ in RGB" \
  $native/voxtera_png_diff $out/dolly_windows_0000.png $out/dolly_linux_0000.png --max-rgb-pixels 3456
rm -f $out/jobs_*.png
jobs_status=0
jobs_message=$(wine $win/voxtera.exe render examples/dolly.json --frames 0-1 --jobs 2 -o $out/jobs_####.png 2>&1) ||
  jobs_status=$?
check "--jobs 2 is refused with a message" grep -q -- "--jobs 2 needs POSIX" <<<"$(tr -d '\r' <<<"$jobs_message")"
check "--jobs 2 is refused as a bad argument (status 2) before any frame is written" \
  test "$jobs_status" -eq 2 -a ! -e $out/jobs_0000.png

if [ "$failed" -gt 0 ]; then
  echo "$failed Windows check(s) failed"
  exit 1
fi
echo "all Windows checks passed"
