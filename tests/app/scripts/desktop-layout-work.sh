#!/usr/bin/env bash
# A layout worked on a virtual display, as a packaging designer works it:
# a drawing comes in as a layout (through an import tuning that says so) and
# its window shows the one-up; the layout layers hide the sheet's outline
# and show it again; the measure tool shows the length of a one-up's edge that
# is clicked; Add One-ups takes a design from its file dialog and draws it
# on the sheet, and refuses it a second time; the print preview shows it on the page; File > Save writes a
# layout file that the console reads back with the new one-up; File > Close
# takes the window away, File > Open brings the saved layout back in its
# own window, and File > Exit ends the program cleanly. Each step is checked by the
# window's pixels, its title or the saved file; pictures of the steps go to
# the output folder.
# Usage: desktop-layout-work.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-work-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# A block of a 100 by 50 rectangle placed once, and a knife line below it.
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
# A design to offer as a one-up.
"$korvid" --save "$D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "the console cannot make the design"
layouttuning

openlayout

# The pixels of the die's lines on the screen (an empty window has none),
# those the design check marks as double lines among them.
lines() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#000080|#FF00FF/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
drawn() { [ "$(lines)" -ge 1500 ]; }
blank() { [ "$(lines)" -lt 100 ]; }

waitfor "$deadline" drawn || fail "the layout's window shows no drawing ($(lines) pixels of its lines)"
shot layout

# The box of a refusal or a warning comes up: answered with its default.
answerbox() {
  local w=
  boxed() { w=$(box); [ -n "$w" ]; }
  waitfor "$deadline" boxed || fail "$1"
  shot "$2"
  answer "$w" Return
}
# The design check finds the sheet's outline doubled and marks it over the
# lines; the marks stay over a layer that is hidden. Its highlight switch
# (the box at the foot of its window, docked at the view's top right) takes
# them away, so that what the layers dialog hides can be seen.
marks() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#FF00FF/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
unmarkedfirst=
if [ "$(marks)" -gt 0 ]; then
  unmarkedfirst=1
  clickat 766 257
  unmarked() { [ "$(marks)" -eq 0 ]; }
  waitfor "$deadline" unmarked || { shot marks; fail "the design check's highlight switch leaves its marks on the layout"; }
fi
waitfor "$deadline" drawn || fail "the layout's window shows no drawing without the marks ($(lines) pixels of its lines)"
before=$(lines)

# View > (L)拼版层: all layers off hides the sheet's outline (the die's own
# layer is the current one and stays); all on shows it again.
layers() {
  keys alt+v l
  opens '^拼版层$' "the layout's View > (L)"
  shot "layers-$2"
  answer "$opened" "$1"
  answer "$opened" Return
  closes '^拼版层$' "the layout layers stay after OK"
}
layers alt+f off
fewer() { [ "$(lines)" -lt "$before" ] && drawn; }
waitfor "$deadline" fewer || fail "switching the layout layers off leaves the window as it was ($(lines) of $before pixels)"
shot layers-hidden
layers alt+o on
again() { [ "$(lines)" -ge "$before" ]; }
waitfor "$deadline" again || fail "switching the layout layers on does not show them again ($(lines) of $before pixels)"

# The measure button of the layout's bar, then a click on the one-up's right
# edge: the edge's angle, length and ends are shown beside it.
picture || fail "no picture of the screen"
# The one-up's right edge: on a row across the middle, the die's lines are
# the sheet's outline, the one-up's left and right edges and the outline.
row=320
right=$(convert "$work/screen.png" -crop "1100x1+0+$row" +repage txt:- |
  awk -F'[,:]' '/#000080/ { print $1 }' | tail -n2 | head -n1)
[ -n "$right" ] || fail "no edge of the one-up on row $row"
keys Escape
# The measure button: the bar under the stage bar's row, which a layout shows too.
xdotool mousemove 206 71 click 1
sleep 0.5
picture || fail "no picture of the screen"
panel="220x160+$((right - 200))+$((row - 20))"
convert "$work/screen.png" -crop "$panel" +repage "$work/unmeasured.png"
xdotool mousemove "$right" "$row" click 1
measured() {
  picture && convert "$work/screen.png" -crop "$panel" +repage "$work/measured.png" &&
    convert "$work/unmeasured.png" "$work/measured.png" -compose difference -composite -threshold 0 \
      -format '%[fx:mean*w*h]' info: | awk '{ exit !($1 >= 2000) }'
}
waitfor "$deadline" measured || fail "a click on the one-up's edge with the measure tool shows no measurement"
shot measure
keys Escape
# The highlight on again, as the designer had it.
if [ -n "$unmarkedfirst" ]; then
  clickat 766 257
  marked() { [ "$(marks)" -gt 0 ]; }
  waitfor "$deadline" marked || fail "the design check's highlight switch does not bring its marks back"
fi

# Production > Manual layout > Add one-ups: its file dialog takes the design,
# which the window then shows beside the drawing's one-up.
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups"
shot add-oneup-dialog
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 BOX.QRD
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after its file was chosen"
# The one-up is drawn, and the one-up selection tool it hands over to is
# there: nothing is said.
more() { [ "$(lines)" -ge $((before + 500)) ] || [ -n "$(box)" ]; }
waitfor "$deadline" more
kill -0 "$pid" 2>/dev/null || fail "the program ended after Add one-ups"
[ -n "$(box)" ] && { shot add-oneup-told; fail "adding the one-up shows a message box"; }
[ "$(lines)" -ge $((before + 500)) ] || fail "the added one-up is not drawn ($(lines) pixels of lines, $before before)"
# The sheet has no margins: the one-up's edges lie on its outline, and the
# design check, which looks again after each change, marks them.
marked() {
  picture && convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#FF00FF/ { sub(":", "", $1); n += $1 } END { exit !(n >= 500) }'
}
waitfor "$deadline" marked || fail "the design check does not mark the one-up's edges on the sheet's outline"
sleep 0.5
[ -n "$(box)" ] && fail "a message box stands over the layout after the one-up was added"
shot oneup-added

# The same design again is refused with a word, and the sheet keeps one copy
# of it (the saved file below counts the one-ups).
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups, a second time"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 BOX.QRD
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after its file was chosen"
# The refusal comes before the tool is chosen: one box.
answerbox "adding the design a second time is not refused in words" oneup-refused
sleep 1
[ -n "$(box)" ] && fail "the refused one-up shows more than its refusal"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the refused one-up"

# File > Print: the dialog's preview shows the page with the layout's
# one-ups on it; both go with Esc.
keys alt+f p
opens '^打印$' "the layout's File > Print"
printdialog=$opened
shot print
eval "$(xdotool getwindowgeometry --shell "$printdialog")"
# The dialog has no keys for its preview button: it is clicked.
xdotool mousemove $((X + 159)) $((Y + 376)) click 1
opens '^预览$' "the print dialog's preview button"
# The page is the black frame on the preview's canvas: inside it, the
# one-ups' rules in the print's colours.
page() {
  eval "$(xdotool getwindowgeometry --shell "$opened")"
  picture && convert "$work/screen.png" -crop "${WIDTH}x$((HEIGHT - 60))+$X+$((Y + 60))" +repage \
    -fill white -opaque '#EFEFEF' -trim +repage -shave 3x3 -format %c histogram:info:- |
    awk '/#000000|#008080/ { sub(":", "", $1); n += $1 } END { exit !(n >= 500) }'
}
waitfor "$deadline" page || fail "the print preview shows no one-up on its page"
shot print-preview
answer "$opened" Escape
closes '^预览$' "the print preview stays after Esc"
answer "$printdialog" Escape
closes '^打印$' "the print dialog stays after Esc"

# File > Save of an imported drawing asks for a name: the layout file that
# it writes is one the console reads back, with the drawing in it.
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
# The drawing's block is the layout's first one-up, the design the second.
cat >"$work/read.cmd" <<'CMD'
SIZE VARIABLE X1 Y1 X2 Y2 W H
PRINT 'Extent ',NUMTEXT(W,1,1,0),' x ',NUMTEXT(H,1,1,0)
PRINT 'One-ups ',NUMTEXT(LAY.N1UPS,1,0,0)
PRINT 'Added ',LAY.FIL2.ONAME$
CMD
cp "$D/LAYOUT.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
extent=$(echo "$read" | sed -n 's/^Extent \([0-9]*\) x \([0-9]*\)$/\1 \2/p')
set -- $extent
[ $# -eq 2 ] && [ "$1" -ge 100 ] && [ "$2" -ge 50 ] ||
  fail "the saved layout does not hold the drawing: $read"
echo "$read" | grep -qx 'One-ups 2' || fail "the saved layout does not count the added one-up: $read"
echo "$read" | grep -qx "Added $D/BOX.QRD" || fail "the saved layout does not name the added design: $read"

# File > Close takes the window and its lock away; the frame stays.
keys alt+f c
closed() { [ -z "$(named '^Ruxo Quorbyx - LAYOUT')" ]; }
waitfor "$deadline" closed || fail "File > Close leaves the layout's window"
unlocked() { [ ! -e "$D/LAYOUT.MFG.alck" ]; }
waitfor "$deadline" unlocked || fail "the closed layout stays locked"
main=$(named '^Ruxo Quorbyx$')
[ -n "$main" ] || fail "the frame went with the layout"
sleep 0.5
shot closed

# File > Open of the saved layout: it comes back as a layout, in a window
# of its own name that draws its one-ups, and is taken for editing.
keys alt+f o
opens '^打开$' "File > Open"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 LAYOUT.MFG
xdotool key Return
# The layout opens as it was saved: no macro fails, nothing is said.
reopened() { titled || [ -n "$(box)" ]; }
waitfor "$deadline" reopened
[ -n "$(box)" ] && { shot reopen-box; fail "File > Open of the saved layout shows a message box"; }
titled || fail "File > Open of the saved layout shows no layout window"
waitfor "$deadline" drawn || fail "the reopened layout's window shows no drawing ($(lines) pixels of its lines)"
shot reopened
locked() { [ -e "$D/LAYOUT.MFG.alck" ]; }
waitfor "$deadline" locked || fail "the reopened layout is not locked for editing"
main=$(named '^Ruxo Quorbyx - LAYOUT')
keys alt+f c
waitfor "$deadline" closed || fail "File > Close leaves the reopened layout's window"
waitfor "$deadline" unlocked || fail "the reopened layout stays locked after it closed"

# File > Exit ends the program cleanly.
main=$(named '^Ruxo Quorbyx$')
keys alt+f x
ended() { ! kill -0 "$pid" 2>/dev/null; }
waitfor "$deadline" ended || fail "File > Exit leaves the program running"
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status after File > Exit"
echo "10 passed, 0 failed"
