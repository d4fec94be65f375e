#!/usr/bin/env bash
# A layout saved under new names on a virtual display, as a designer does
# it: a drawing is imported as a layout through an import tuning that says
# so, and the layout's window is seen to show its one-up; then File > Save
# As twice. Each time the new file is written, the
# window's title follows it and the lock moves from the old file to the
# new one. A write that fails leaves the title, the lock and the files as
# they were, and the program says so in words.
# Usage: desktop-layout-saveas.sh PROGRAM DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") data=$(realpath "$2") source=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import convert
scratch
shot() {
  [ -n "$output" ] && command -v xwd >/dev/null && mkdir -p "$output" &&
    xwd -display "$display" -root -silent >"$output/layout-saveas-$1.xwd" 2>/dev/null
}
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# A block of a 100 by 50 rectangle placed once, and a knife line below it.
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
layouttuning

openlayout
# The layout's window shows the one-up and the knife: their lines, in the
# die's screen colour, cross the window (an empty window has none).
sleep 1
import -display "$display" -window root "$work/imported.png" 2>/dev/null || fail "no picture of the screen"
[ -n "$output" ] && mkdir -p "$output" && cp "$work/imported.png" "$output/layout-saveas-imported.png"
lines=$(convert "$work/imported.png" -format %c histogram:info:- | awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }')
[ "$lines" -ge 1500 ] || fail "the layout's window shows no drawing ($lines pixels of its lines)"

saveas() {
  local dialog=
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  xdotool key alt+f
  sleep 0.4
  xdotool key a
  dialogup() { dialog=$(named '^另存为$'); [ -n "$dialog" ]; }
  waitfor "$deadline" dialogup || fail "File > Save As shows no dialog"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  xdotool key Return
}
titled() { [ -n "$(named "^Ruxo Quorbyx - $1 - mfg $D/\$")" ]; }

saveas PLATE.MFG
waitfor "$deadline" titled PLATE || fail "the title does not follow the first new name"
[ -s "$D/PLATE.MFG" ] || fail "PLATE.MFG was not written"
[ -s "$D/PLATE.MFG.alck" ] || fail "PLATE.MFG is not locked"
shot first

saveas PLATE2.MFG
waitfor "$deadline" titled PLATE2 || fail "the title does not follow the second new name"
[ -s "$D/PLATE2.MFG" ] || fail "PLATE2.MFG was not written"
[ -s "$D/PLATE2.MFG.alck" ] || fail "PLATE2.MFG is not locked"
[ -e "$D/PLATE.MFG.alck" ] && fail "the lock of PLATE.MFG was kept"
flock -n -x "$D/PLATE2.MFG.alck" true && fail "the lock of PLATE2.MFG is not held"

# The file is written beside its target first: a folder standing at that
# name makes the write fail.
mkdir "$D/.BAD.MFG.saving-$pid"
before=$(md5sum "$D/PLATE2.MFG")
saveas BAD.MFG
boxes=0
until=$((SECONDS + deadline))
while [ $boxes -lt 2 ] && [ $SECONDS -lt $until ]; do
  w=$(box)
  if [ -n "$w" ]; then
    [ $boxes -eq 0 ] && shot failed-write
    answer "$w" Return
    boxes=$((boxes + 1))
  fi
  sleep 0.2
done
[ $boxes -ge 1 ] || fail "a failed write says nothing"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the failed write"
titled PLATE2 || fail "a failed write changed the title"
[ -e "$D/BAD.MFG" ] && fail "a failed write left BAD.MFG"
[ "$(md5sum "$D/PLATE2.MFG")" = "$before" ] || fail "a failed write changed PLATE2.MFG"
flock -n -x "$D/PLATE2.MFG.alck" true && fail "a failed write let go of the lock of PLATE2.MFG"

# A start with the saved layout opens it again in its own window, and
# nothing is said: the installation's layout macros run without a failure.
kill -9 "$pid"
wait "$pid" 2>/dev/null
rm -f "$work"/quorbyx-*.sock
(cd "$D" && exec "$program" nosplash PLATE2.MFG) >"$work/run.log" 2>&1 &
pid=$!
reopened() { ! kill -0 "$pid" 2>/dev/null || titled PLATE2 || [ -n "$(box)" ]; }
waitfor "$deadline" reopened
kill -0 "$pid" 2>/dev/null || fail "the program ended instead of opening its layout file"
[ -n "$(box)" ] && { shot reopen-box; fail "opening the layout file given at start shows a message box"; }
titled PLATE2 || fail "the layout file given at start does not open in a layout window"
sleep 1
[ -n "$(box)" ] && { shot reopen-box; fail "a message box stands over the reopened layout"; }
kill "$pid"
wait "$pid" 2>/dev/null
pid=
grep -q "Fatal fault" "$work/run.log" && fail "the program ended with a fault after it opened its layout file"
echo "4 passed, 0 failed"
