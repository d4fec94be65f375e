#!/usr/bin/env bash
# A new sheet layout given its sheet on a virtual display, as a packaging
# designer gives it one: File > New with the layout kind, the machine choice
# answered; Production > Manual layout > Sheet size shows the sheet the
# layout holds (none yet) and takes a width, a height and four margins, and
# the window shows the sheet; Edit > Undo takes the sheet away as one step
# and Edit > Redo brings it back; the carton is added, and Production >
# Layout > Select one-ups takes it by a click, drawn highlighted while it is
# chosen; File > Save names the layout, which the console reads back with
# its sheet. Pictures of the steps go to the output folder.
# Usage: desktop-layout-sheet.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
# The pen the view draws what is chosen in.
highlight="#008000"
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-sheet-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# In the scratch folder: the example writes its pictures beside itself.
(cd "$D" && "$korvid" --save carton.qrd "$source/examples/carton.cmd") >/dev/null ||
  fail "the console cannot make the carton"

startprogram

# The pixels of a colour on the screen.
count() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk -v colour="$1" '$0 ~ colour { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
differs() {
  picture && [ "$(compare -metric AE "$1" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge "$2" ]
}
# The drawing alone, below the tool bars and the stage bar: Undo and Redo
# rightly change which of their own buttons are on.
same() {
  local area='[1280x900+0+124]'
  picture && [ "$(compare -metric AE "$1$area" "$work/screen.png$area" null: 2>&1 | awk '{ print int($1) }')" -le 50 ]
}

# File > New, the layout kind, its machines.
keys alt+f n
opens '^新建$' "File > New"
answer "$opened" Down
answer "$opened" Return
opens '^拼版设置$' "the new layout"
answer "$opened" Return
title='^Ruxo Quorbyx - LAYOUT1 - mfg'
opens "$title" "the new layout after its machines"
main=$opened
nobox new "the new layout"
sleep 1
picture
cp "$work/screen.png" "$work/nosheet.png"
shot new

# Production > Manual layout > Sheet size: a new layout's sheet has no
# size; the width is typed over it, then the height and the margins.
keys alt+m m z
opens '^纸张尺寸$' "Production > Manual layout > Sheet size"
sheet=$opened
shot dialog
xdotool windowfocus --sync "$sheet" 2>/dev/null || xdotool windowfocus "$sheet"
sleep 0.3
for value in 1000 700 20 20 30 30; do
  xdotool key ctrl+a
  xdotool type --delay 30 "$value"
  xdotool key Tab
  sleep 0.2
done
shot dialog-filled
answer "$sheet" Return
closes '^纸张尺寸$' "the sheet size dialog stays after OK"
nobox sheet "giving the layout its sheet"
waitfor "$deadline" differs "$work/nosheet.png" 500 || fail "the window does not show the new sheet"
sleep 1
picture
cp "$work/screen.png" "$work/sheet.png"
shot sheet

# Edit > Undo takes the sheet away in one step, Edit > Redo gives it back.
keys alt+e u
waitfor "$deadline" same "$work/nosheet.png" || { shot undone; fail "Edit > Undo does not take the sheet away"; }
nobox undo "undoing the sheet"
shot undone
keys alt+e r
waitfor "$deadline" same "$work/sheet.png" || { shot redone; fail "Edit > Redo does not bring the sheet back"; }
nobox redo "redoing the sheet"

# The dialog shows the sheet as the layout now holds it.
keys alt+m m z
opens '^纸张尺寸$' "Production > Manual layout > Sheet size again"
shot dialog-again
answer "$opened" Escape
closes '^纸张尺寸$' "the sheet size dialog stays after Cancel"

# The carton added: its file dialog takes the design.
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 carton.qrd
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after carton.qrd was chosen"
added() { [ "$(count '#000080')" -ge 800 ]; }
waitfor "$deadline" added || fail "the carton is not drawn ($(count '#000080') pixels of its lines)"
nobox add "adding the carton"
sleep 1
picture
cp "$work/screen.png" "$work/added.png"
shot added

# Production > Layout > Select one-ups, and a click on the carton's edge:
# the carton is drawn highlighted while it is chosen.
keys alt+m e s
nobox select "the one-up selection tool"
sleep 1
picture
cp "$work/screen.png" "$work/tool.png"
# The carton's rightmost line: the rightmost of what adding it drew, left of
# the design check's window.
edge=$(convert "$work/sheet.png" "$work/added.png" -compose difference -composite -crop 700x800+40+80 +repage \
  -threshold 10% txt:- | awk -F'[,:]' '/#FFFFFF/ { if ($1 > x) { x = $1; y = $2 } } END { print x + 40, y + 80 }')
set -- $edge
[ $# -eq 2 ] && [ "$1" -gt 40 ] || fail "no carton edge on the screen"
# Nothing is drawn in it before the click.
marked=$(count "$highlight")
clickat "$1" "$2"
xdotool mousemove 600 900
chosen() { [ "$(count "$highlight")" -ge $((marked + 800)) ]; }
waitfor "$deadline" chosen || { shot chosen; fail "the chosen carton is not drawn highlighted ($(count "$highlight") pixels of the highlight)"; }
nobox choose "choosing the carton"
shot chosen
# Escape lets it go: the carton is drawn as before.
keys Escape
xdotool mousemove 600 900
released() { [ "$(count "$highlight")" -le $((marked + 50)) ]; }
waitfor "$deadline" released || { shot released; fail "the carton let go stays highlighted"; }

# File > Save names the layout; the console finds its sheet.
keys alt+f s
opens '^另存为$' "File > Save of the new layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 SHEET.MFG
xdotool key Return
titled() { [ -n "$(named "^Ruxo Quorbyx - SHEET - mfg $D/\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved layout"
[ -s "$D/SHEET.MFG" ] || fail "SHEET.MFG was not written"
cat >"$work/read.cmd" <<'CMD'
PRINT 'Sheet ',NUMTEXT(LAY.SHT1.SIZEX,1,0,0),' x ',NUMTEXT(LAY.SHT1.SIZEY,1,0,0)
PRINT 'Left ',NUMTEXT(LAY.SHT1.LEFT,1,0,0),' right ',NUMTEXT(LAY.SHT1.RIGHT,1,0,0)
PRINT 'Top ',NUMTEXT(LAY.SHT1.TOP,1,0,0),' bottom ',NUMTEXT(LAY.SHT1.BOTTOM,1,0,0)
PRINT 'One-ups ',NUMTEXT(LAY.N1UPS,1,0,0)
CMD
cp "$D/SHEET.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'Sheet 1000 x 700' || fail "the saved layout does not hold the sheet: $read"
echo "$read" | grep -qx 'Left 20 right 20' || fail "the saved layout does not hold the side margins: $read"
echo "$read" | grep -qx 'Top 30 bottom 30' || fail "the saved layout does not hold the top and bottom margins: $read"
echo "$read" | grep -qx 'One-ups 1' || fail "the saved layout does not hold the carton: $read"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "4 passed, 0 failed"
