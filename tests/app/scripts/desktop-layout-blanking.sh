#!/usr/bin/env bash
# A blanking tool placed on a layout through its menus, on a virtual display:
# a drawing comes in as a layout; Production > (K) > Rebuild frame builds the
# blanker frame around its one-up; Production > (K) > Support bar makes the
# placing tool current, whose drag lines follow the pointer, and a click
# places the bar; File > Save writes the layout, and the console finds the
# frame and the bar's component section in the saved file; the layout closed
# and opened again takes a second bar midway (Ctrl) and keeps both when it is
# saved again. Pictures of the steps go to the output folder.
# Usage: desktop-layout-blanking.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-blanking-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# A block of a 100 by 50 rectangle placed once, and a knife line below it.
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
# The design added as a one-up, whose cut rules the frame goes around.
"$korvid" --save "$D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "the console cannot make the design"
layouttuning

openlayout

# The pixels of the die's lines and of the tool's drag lines on the screen.
count() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk -v colour="$1" '$0 ~ colour { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
lines() { count '#000080|#FF00FF'; }
drawn() { [ "$(lines)" -ge 1500 ]; }
waitfor "$deadline" drawn || fail "the layout's window shows no drawing ($(lines) pixels of its lines)"
shot layout
nobox() {
  local w
  w=$(box)
  [ -z "$w" ] && return 0
  shot "$1"
  fail "$2"
}


# Production > Manual layout > Add one-ups: the design comes on the sheet as a
# one-up, and nothing is said. The lines are counted before the menu: the
# one-up may be drawn as soon as its file is chosen.
before=$(lines)
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 BOX.QRD
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after its file was chosen"
more() { [ "$(lines)" -ge $((before + 500)) ] || [ -n "$(box)" ]; }
waitfor "$deadline" more
kill -0 "$pid" 2>/dev/null || fail "the program ended after Add one-ups"
[ -n "$(box)" ] && { shot oneup-told; fail "adding the one-up shows a message box"; }
[ "$(lines)" -ge $((before + 500)) ] || fail "the added one-up is not drawn ($(lines) pixels of lines, $before before)"
sleep 1
nobox oneup-box "a message box stands over the layout after the one-up was added"
shot oneup

# Production > (K) > (F) Rebuild frame: the frame is drawn around the one-up
# without a refusal (a frame wider than the machine allows is only noted on
# the status bar).
before=$(picture && convert "$work/screen.png" -format '%#' info:)
keys alt+m k f
changed() { picture && [ "$(convert "$work/screen.png" -format '%#' info:)" != "$before" ]; }
waitfor "$deadline" changed || fail "Production > (K) > (F) leaves the window as it was"
sleep 1
nobox frame-refused "the frame is refused with a box"
shot frame

# Production > (K) > (S) Support bar: the placing tool's drag lines follow the
# pointer over the window, and a click places the bar.
keys alt+m k s
sleep 0.5
nobox sbar-refused "the support-bar tool is refused with a box"
eval "$(xdotool getwindowgeometry --shell "$main")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousemove $((cx + 15)) "$cy"
sleep 0.5
# The band's pen inverts the white paper to green.
banded() { [ "$(count '#007F00')" -ge 300 ]; }
waitfor "$deadline" banded || fail "the support-bar tool draws no drag lines at the pointer ($(count '#007F00') pixels)"
shot sbar-drag
xdotool click 1
sleep 1
nobox sbar-box "placing the support bar shows a box"
shot sbar-placed
keys Escape

# File > Save of the imported layout asks for a name.
keys alt+f s
opens '^另存为$' "File > Save of the imported layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 LAYOUT.MFG
xdotool key Return
titled() { [ -n "$(named "^Ruxo Quorbyx - LAYOUT - mfg $D/\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved layout"
[ -s "$D/LAYOUT.MFG" ] || fail "LAYOUT.MFG was not written"
shot saved

# The console reads the saved layout: its frame's inner opening and the
# support bar's component section are there.
cat >"$work/read.cmd" <<'CMD'
PRINT 'Inner ',NUMTEXT(SECEXISTS(:BLKFRAME:FRAME:INNER),1,0,0)
PRINT 'Bar ',NUMTEXT(SECEXISTS(:BLKFRAME:SBAR:SBAR1),1,0,0)
CMD
cp "$D/LAYOUT.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'Inner 1' || fail "the saved layout holds no blanking frame: $read"
echo "$read" | grep -qx 'Bar 1' || fail "the saved layout holds no support bar: $read"

# File > Close, then File > Open of the saved layout: it comes back with its
# blanking sections, on which the support-bar tool places a second bar midway
# between the first and the pointer (Ctrl), and File > Save keeps both.
keys alt+f c
closed() { [ -z "$(named '^Ruxo Quorbyx - LAYOUT')" ]; }
waitfor "$deadline" closed || fail "File > Close leaves the layout's window"
main=$(named '^Ruxo Quorbyx$')
keys alt+f o
opens '^打开$' "File > Open"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 LAYOUT.MFG
xdotool key Return
# The layout opens as it was saved, its blanking sections with it: no macro
# fails, nothing is said.
reopened() { titled || [ -n "$(box)" ]; }
waitfor "$deadline" reopened
nobox reopen-box "File > Open of the saved layout shows a message box"
titled || fail "File > Open of the saved layout shows no layout window"
waitfor "$deadline" drawn || fail "the reopened layout's window shows no drawing"
sleep 1
nobox reopened-box "a message box stands over the reopened layout"
main=$(named '^Ruxo Quorbyx - LAYOUT')
shot reopened
keys alt+m k s
sleep 0.5
nobox sbar-again-refused "the support-bar tool is refused on the reopened layout"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT / 2))
sleep 0.5
xdotool keydown ctrl click 1 keyup ctrl
sleep 1
nobox sbar-again-box "placing the second support bar shows a box"
shot sbar-again
keys Escape
keys alt+f s
sleep 1
w=$(box)
[ -n "$w" ] && answer "$w" Return
cat >"$work/read2.cmd" <<'CMD'
PRINT 'Bars ',NUMTEXT(SECEXISTS(:BLKFRAME:SBAR:SBAR1),1,0,0),NUMTEXT(SECEXISTS(:BLKFRAME:SBAR:SBAR2),1,0,0)
CMD
saved2() {
  cp "$D/LAYOUT.MFG" "$work/COPY2.MFG" &&
    "$korvid" --layout --open "$work/COPY2.MFG" "$work/read2.cmd" 2>&1 | grep -qx 'Bars 11'
}
waitfor "$deadline" saved2 || fail "the layout saved again does not hold both support bars: $("$korvid" --layout --open "$work/COPY2.MFG" "$work/read2.cmd" 2>&1)"

keys alt+f x
ended() { ! kill -0 "$pid" 2>/dev/null; }
waitfor "$deadline" ended || fail "File > Exit leaves the program running"
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status after File > Exit"
echo "7 passed, 0 failed"
