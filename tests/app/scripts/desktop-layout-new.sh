#!/usr/bin/env bash
# A sheet layout made from nothing on a virtual display, as a packaging
# designer makes one: File > New with the layout kind, the machine choice
# answered; Production > Manual layout > Add one-ups takes the carton four
# times (four files of it), each drawn beside the last and none with a box
# to answer; Production > Layout > Select one-ups takes a carton by a click
# and a drag moves it; File > Save names the layout, which the console reads
# back with its four one-ups; File > Close and File > Open bring it back
# without a word of complaint; File > Print writes it to a PDF file that
# holds the four cartons' ink; an empty layout the console made opens
# without a word either. Pictures of the steps go to the output folder.
# Usage: desktop-layout-new.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare pdftoppm
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-new-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# The carton, four times under names of its own: a layout takes a file once.
# Each name begins with a letter of its own, so that the file dialog's
# completion has one name to offer while the rest is typed; small letters,
# as the first key typed into a new dialog can lose its shift.
for k in a b c d; do
  # In the scratch folder: the example writes its pictures beside itself.
  (cd "$D" && "$korvid" --save "${k}carton.qrd" "$source/examples/carton.cmd") >/dev/null ||
    fail "the console cannot make the carton"
done

startprogram

opens() {
  local title=$1 what=$2
  opened=
  shown() { opened=$(named "$title"); [ -n "$opened" ] || ended; }
  waitfor "$deadline" shown
  ended && fail "the program ended after $what"
  [ -n "$opened" ] || fail "$what shows no window titled $title"
}
# The pixels of the die's lines on the screen.
lines() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

# File > New: the kinds of document, the layout second.
keys alt+f n
opens '^新建$' "File > New"
shot kinds
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
# A new layout asks for its machines first.
opens '^拼版设置$' "the new layout"
shot machines
answer "$opened" Return
title='^Ruxo Quorbyx - LAYOUT1 - mfg'
opens "$title" "the new layout after its machines"
main=$opened
nobox new "the new layout"
shot new

# Production > Manual layout > Add one-ups, once for each carton: its file
# dialog takes the design, which the window then draws beside the others
# (fitted to them while the layout has no sheet, so the picture changes
# rather than grows).
picture
cp "$work/screen.png" "$work/before.png"
for k in a b c d; do
  keys alt+m m a
  opens '^添加单模$' "Production > Manual layout > Add one-ups ($k)"
  xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
  sleep 0.3
  xdotool type --delay 30 "${k}carton.qrd"
  xdotool key Return
  closes '^添加单模$' "the one-up's file dialog stays after ${k}carton.qrd was chosen"
  more() {
    picture && [ "$(lines)" -ge 1500 ] &&
      [ "$(compare -metric AE "$work/before.png" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge 300 ]
  }
  waitfor "$deadline" more || fail "carton $k is not drawn"
  nobox "add$k" "adding carton $k"
  picture
  cp "$work/screen.png" "$work/before.png"
done
before=$(lines)
shot four-cartons

# Production > Layout > Select one-ups: a click on the last carton takes
# it whole, a drag moves it, and the window shows it elsewhere.
keys alt+m e s
nobox select "the one-up selection tool"
picture
cp "$work/screen.png" "$work/placed.png"
# The rightmost column of the die's lines is the last carton's right edge.
edge=$(convert "$work/placed.png" -crop 1280x900+0+60 +repage -fill white -opaque '#FFFFFF' txt:- |
  awk -F'[,:]' '/#000080/ { if ($1 > x) { x = $1; y = $2 } } END { print x, y + 60 }')
set -- $edge
[ $# -eq 2 ] && [ "$1" -gt 0 ] || fail "no carton edge on the screen"
ex=$1 ey=$2
xdotool mousemove "$ex" "$ey"
sleep 0.3
xdotool mousedown 1
sleep 0.3
# Down by more than a carton's height, clear of the others.
for step in 1 2 3 4 5; do
  xdotool mousemove "$ex" $((ey + 40 * step))
  sleep 0.1
done
xdotool mouseup 1
moved() {
  picture && [ "$(compare -metric AE "$work/placed.png" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge 500 ]
}
waitfor "$deadline" moved || fail "dragging a selected carton does not move it"
nobox move "moving a carton"
shot moved
keys Escape

# File > Save of the new layout asks for its name: the layout file it
# writes is one the console reads back with the four cartons.
keys alt+f s
opens '^另存为$' "File > Save of the new layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 CARTONS.MFG
xdotool key Return
titled() { [ -n "$(named "^Ruxo Quorbyx - CARTONS - mfg $D/\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved layout"
[ -s "$D/CARTONS.MFG" ] || fail "CARTONS.MFG was not written"
cat >"$work/read.cmd" <<'CMD'
PRINT 'One-ups ',NUMTEXT(LAY.N1UPS,1,0,0)
PRINT 'Fourth ',LAY.FIL4.ONAME$
CMD
cp "$D/CARTONS.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'One-ups 4' || fail "the saved layout does not hold four one-ups: $read"
echo "$read" | grep -qx "Fourth $D/dcarton.qrd" || fail "the saved layout does not name the fourth carton: $read"

# File > Close, then File > Open of the saved layout: its window comes back
# with the four cartons, and nothing is said.
keys alt+f c
closes '^Ruxo Quorbyx - CARTONS' "File > Close leaves the layout's window"
main=$(named '^Ruxo Quorbyx$')
keys alt+f o
opens '^打开$' "File > Open"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 CARTONS.MFG
xdotool key Return
waitfor "$deadline" titled || fail "File > Open of the saved layout shows no layout window"
main=$(named '^Ruxo Quorbyx - CARTONS')
nobox reopen "opening the saved layout"
drawn() { [ "$(lines)" -ge $((before / 2)) ]; }
waitfor "$deadline" drawn || fail "the reopened layout does not draw its cartons ($(lines) pixels of lines)"
shot reopened

# File > Print to the PDF file destination: the file holds the four
# cartons, four runs of ink across the page with white between them.
keys alt+f p
opens '^打印$' "the layout's File > Print"
shot print
answer "$opened" Return
# The PDF file destination asks for the file, proposing the layout's name.
opens '^打印到文件$' "printing the layout"
shot print-file
answer "$opened" Return
printed() { [ -s "$D/CARTONS.PDF" ]; }
waitfor "$deadline" printed || fail "the layout's print wrote no CARTONS.PDF"
sleep 1
nobox printed "printing the layout"
pdftoppm -r 72 -png -singlefile "$D/CARTONS.PDF" "$work/page" || fail "the printed PDF cannot be read"
[ -n "$output" ] && cp "$work/page.png" "$output/layout-new-page.png"
# Each carton is one drawing of joined lines: the page's pieces of ink, the
# specks of broken lines left out, are the four cartons.
cartons=$(convert "$work/page.png" -colorspace gray -threshold 60% -negate \
  -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
  awk '/gray\(255\)|#FFFFFF|srgb\(255,255,255\)/ { a[n++] = $4; if ($4 > m) m = $4 }
    END { for (i = 0; i < n; i++) if (a[i] * 10 >= m) c++; print c + 0 }')
[ "$cartons" -eq 4 ] || fail "the printed page holds $cartons drawings of ink, not the four cartons"

# An empty layout the console made opens in its layout window, and nothing
# is said about it.
: >"$work/none.cmd"
"$korvid" --layout --save "$D/empty.mfg" "$work/none.cmd" >/dev/null || fail "the console cannot make an empty layout"
keys alt+f o
opens '^打开$' "File > Open"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 empty.mfg
xdotool key Return
opens "^Ruxo Quorbyx - EMPTY - mfg $D/\$" "File > Open of the console's empty layout"
main=$opened
nobox empty "opening the console's empty layout"
shot empty

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "5 passed, 0 failed"
