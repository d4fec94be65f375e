#!/usr/bin/env bash
# Takes the README's pictures of the desktop program after a build: the
# example carton in the design window (dimensioned), its 3D preview, the
# print preview, a line's property sheet and a sheet layout of four cartons,
# each played by X input on a virtual display of its own and written to
# docs/images/ as a small PNG. Run it again when the windows change.
# Usage: scripts/screenshots.sh [BUILD-FOLDER]   (default build/release)
set -u
root=$(realpath "$(dirname "$0")/..")
build=$(realpath "${1:-$root/build/release}")
if [ -z "${QB_SCREENSHOTS_DISPLAY:-}" ]; then
  for f in "$build/app/quorbyx" "$build/korvid/korvid"; do
    [ -x "$f" ] || { echo "$f is missing: build the quorbyx and korvid targets first"; exit 1; }
  done
  QB_SCREENSHOTS_DISPLAY=1 exec bash "$root/tests/scripts/under-xvfb.sh" bash "$0" "$build"
fi
for p in xdotool xwininfo xprop import convert openbox; do
  command -v "$p" >/dev/null || { echo "$p is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
# A window manager draws the windows' frames, as a user's desktop does.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm" 2>/dev/null || { echo "the window manager did not start"; exit 1; }
  sleep 0.2
done
program=$build/app/quorbyx korvid=$build/korvid/korvid data=$root/data source=$root
out=$(mktemp -d)
images=$root/docs/images
mkdir -p "$images"
here=$root/tests/journeys
. "$here/lib.sh"
trap 'cleanup; kill "$wm" 2>/dev/null; rm -rf "$out"' EXIT

# The window's part of the last screenshot with its frame, in few colours to
# stay small.
keep() {
  local x y w h left right top bottom
  read -r x y w h <<<"$(geometry "$2")"
  read -r left right top bottom <<<"$(xprop -id "$2" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)"
  x=$((x - ${left:-0})) y=$((y - ${top:-0}))
  w=$((w + ${left:-0} + ${right:-0})) h=$((h + ${top:-0} + ${bottom:-0}))
  convert "$lastshot" -crop "${w}x${h}+${x}+${y}" +repage -strip -colors 128 "PNG8:$images/$1.png"
  echo "docs/images/$1.png: $(($(stat -c %s "$images/$1.png") / 1024)) KB"
}

picture_design() {
  newuser
  # The carton with the distance dimensions of its first lines, each with
  # its value.
  echo "DIMENSION 1..4" >"$work/dims.cmd"
  (cd "$work/D" && "$korvid" --open CARTON.QRD --save CARTON.QRD "$work/dims.cmd") >"$work/dims.log" 2>&1 ||
    fail "korvid cannot dimension the carton: $(tail -n 5 "$work/dims.log")"
  start CARTON.QRD
  shot design
  keep design "$win"
}

picture_preview3d() {
  newuser
  start CARTON.QRD
  keys alt+t p
  dialog '^3D 预览$' "after Tools > 3D preview"
  sleep 3
  shot preview3d
  keep preview3d "$win"
}

picture_printpreview() {
  newuser
  start CARTON.QRD
  keys alt+f p
  dialog '^打印$' "after File > Print"
  local before
  before=$(windowids '.' | sort)
  # The preview button of the dialog's 300 by 212 layout.
  dlgpoint 106 177 300 212
  clickat $px $py
  sleep 3
  local view
  view=$(comm -13 <(echo "$before") <(windowids '.' | sort) | tail -n1)
  [ -n "$view" ] || fail "no print preview window"
  shot printpreview
  keep printpreview "$view"
}

picture_properties() {
  newuser
  start CARTON.QRD
  shot opened
  cartonbox
  clickat $bx $((by + bh / 2))
  keys alt+e o
  dialog '^属性$' "after Edit > Properties"
  shot properties
  keep properties "$win"
}

picture_layout() {
  newuser
  # Four one-ups of the carton placed side by side, a margin's width apart,
  # on a layout whose sheet is not chosen yet.
  {
    printf 'SET LAY.SHT1.%s\n' 'LEFT = 10' 'BOTTOM = 10'
    printf 'LINCLUDE "CARTON.QRD"\n%.0s' 1 2 3 4
  } >"$work/four.cmd"
  (cd "$work/D" && "$korvid" --layout --save CARTONS.MFG "$work/four.cmd") >>"$work/korvid.log" 2>&1 ||
    fail "korvid cannot make the layout: $(tail -n 5 "$work/korvid.log")"
  start CARTONS.MFG
  shot layout
  keep layout "$win"
}

status=0
for p in design preview3d printpreview properties layout; do
  (trap cleanup EXIT; journey=$p; "picture_$p") || status=1
done
exit $status
