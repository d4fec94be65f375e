#!/usr/bin/env bash
# A new design made with the mouse on a virtual display, as a designer
# makes one: File > New in an empty frame, a design chosen; a rectangle by three clicks and
# a circle by two, the tools taken from the menu; Edit > Undo takes the
# circle away and Edit > Redo brings it back; a side of the rectangle
# picked and made a crease in the stage bar's list; a radius dimension on the
# circle; File > Save under a new name; File > Close; the design again
# from the File menu's recent list; File > Print with its preview; File >
# Exit, with status 0. The saved design, read back by the console program,
# holds the rectangle, with its crease, and the circle where their clicks
# were.
# Usage: desktop-design.sh PROGRAM KORVID DATA-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
D=$work/D
# The screen at a step, kept for the one who reads the log.
shot() { keepscreen "design-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/listing.txt"; }
mkdir -p "$D"
startxserver
desktopenv "$data"
# The installation's system settings, as a fresh installation reads them:
# they hold the default line types the stage bar offers.
mkdir -p "$work/registry"
cp "$data/system.reg" "$work/registry/" || fail "the installation has no system.reg"
chmod 700 "$work"

named() { xdotool search --name "$1" 2>/dev/null | head -n1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
(cd "$D" && exec "$program" nosplash) >"$work/run.log" 2>&1 &
pid=$!
frameup() { [ -n "$(named '^Ruxo Quorbyx$')" ] || ended; }
waitfor "$deadline" frameup
ended && fail "the program ended at start-up"
main=$(named '^Ruxo Quorbyx$')
mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the frame is not shown"

# There is no window manager: the keys go where the focus is set.
focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
# Esc twice: the tool asks for a new start, then gives way to selection.
leavetool() {
  xdotool key Escape
  sleep 0.2
  xdotool key Escape
  sleep 0.4
}
# A message box of the program's: answered with its default button.
answerbox() {
  local w=
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    w=$(named '^Ruxo Quorbyx$')
    [ -n "$w" ] && [ "$w" != "$main" ] && break
    w=
    sleep 0.2
  done
  [ -z "$w" ] && return 0
  focuson "$w"
  xdotool key Return
  sleep 0.5
}
# A picture of the paper under the rectangle and the circle; the same
# picture twice means the screen has settled.
paper() { import -display "$display" -window root -crop "${pw}x${ph}+${px}+${py}" "$work/$1.png" 2>/dev/null; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{ print int($1) }'; }
settled() {
  paper "$1"
  sleep 0.3
  paper "$1.again"
  [ "$(differ "$1" "$1.again")" -eq 0 ]
}

# File > New: the kind of document is asked, a design first in the list;
# its window takes the frame's place.
menu f n
kindup() { [ -n "$(named '^新建$')" ] || ended; }
waitfor "$deadline" kindup
ended && fail "the program ended on File > New"
kinds=$(named '^新建$')
[ -n "$kinds" ] || fail "File > New does not ask which kind of document"
shot new-kind
focuson "$kinds"
sleep 0.3
xdotool key Return
designup() { [ -n "$(named '^Ruxo Quorbyx - DESIGN1 - qrd')" ] || ended; }
waitfor "$deadline" designup
ended && fail "the program ended on File > New"
main=$(named '^Ruxo Quorbyx - DESIGN1 - qrd')
[ -n "$main" ] || fail "File > New shows no window titled DESIGN1"
waitfor "$deadline" mapped || fail "the new design's window is not shown"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "${WIDTH:-0}" -gt 600 ] && [ "${HEIGHT:-0}" -gt 500 ] || fail "the design window is ${WIDTH:-?} by ${HEIGHT:-?}"
shot new
# The paper lies between the tool bars and the prompt bar; the clicks keep
# to its middle, away from the floating design check on the right.
x1=$((X + WIDTH * 25 / 100)) y1=$((Y + HEIGHT * 35 / 100))
x2=$((X + WIDTH * 45 / 100)) y2=$((Y + HEIGHT * 55 / 100))
cx=$((X + WIDTH * 60 / 100)) cy=$((Y + HEIGHT * 70 / 100)) rim=$((X + WIDTH * 66 / 100))
px=$((X + WIDTH * 20 / 100)) py=$((Y + HEIGHT * 30 / 100))
pw=$((WIDTH * 55 / 100)) ph=$((HEIGHT * 52 / 100))
waitfor "$deadline" settled blank || fail "the new design's window does not settle"

# The rectangle: its start, the click that fixes the width, the one that
# fixes the height and finishes it.
menu t g r
clickat "$x1" "$y1"
clickat "$x2" "$((y2 - 30))"
clickat "$((x2 + 20))" "$y2"
leavetool
waitfor "$deadline" settled rectangle || fail "the screen does not settle after the rectangle"
[ "$(differ blank rectangle)" -gt 200 ] || fail "three clicks with the rectangle tool drew nothing"
shot rectangle
# The circle: its centre, then a click on its rim.
menu t g d
clickat "$cx" "$cy"
clickat "$rim" "$cy"
leavetool
waitfor "$deadline" settled circle || fail "the screen does not settle after the circle"
[ "$(differ rectangle circle)" -gt 100 ] || fail "two clicks with the circle tool drew nothing"
shot circle

# Undo shows the paper as it was before the circle, redo as after it.
menu e u
asbefore() { settled undone && [ "$(differ undone rectangle)" -lt 20 ]; }
waitfor "$deadline" asbefore || fail "Edit > Undo did not take the circle away"
menu e r
asafter() { settled redone && [ "$(differ redone circle)" -lt 20 ]; }
waitfor "$deadline" asafter || fail "Edit > Redo did not bring the circle back"
shot redone
# The rectangle's top side becomes a crease: picked by a click, then 折线
# chosen in the stage bar's line-type list. The list is no window of its
# own: it is the one wide framed box in the bar, found by its top edge, a
# run of frame grey about as wide as the list is.
clickat "$(((x1 + x2) / 2))" "$y1"
picked() { settled picked && [ "$(differ picked redone)" -gt 50 ]; }
waitfor "$deadline" picked || fail "a click on the rectangle's top side does not pick it"
eval "$(xdotool getwindowgeometry --shell "$main")"
import -display "$display" -window root -crop "${WIDTH}x120+${X}+${Y}" "$work/bar.png" 2>/dev/null
read -r ly lx lw <<<"$(convert "$work/bar.png" -depth 8 txt:- | awk -F'[,:() ]+' '
  NR > 1 { e = $3 == $4 && $4 == $5 && $3 >= 140 && $3 <= 200
    if ($1 == 0 || !e) { if (n >= 120 && n <= 300 && !found) { print $2 - ($1 == 0), s, n; found = 1 } n = 0 }
    if (e) { if (n == 0) s = $1; n++ } }')"
[ -n "${lw:-}" ] || fail "the stage bar shows no line-type list"
# The list opens over what lies under the box.
under() { import -display "$display" -window root -crop "${lw}x100+$((X + lx))+$((Y + ly + 32))" "$work/$1.png" 2>/dev/null; }
under shut
clickat "$((X + lx + lw / 2))" "$((Y + ly + 14))"
listopen() { under open && [ "$(differ open shut)" -gt 500 ]; }
waitfor "$deadline" listopen || fail "a click on the stage bar's line-type list does not open it"
shot typelist
# 折线 comes next after 切割 in the installation's set.
xdotool key Down
sleep 0.2
xdotool key Return
listshut() { under closing && [ "$(differ closing shut)" -lt 20 ]; }
waitfor "$deadline" listshut || fail "the line-type list stays open after Return"
creased() { settled creased && [ "$(differ creased picked)" -gt 50 ]; }
waitfor "$deadline" creased || fail "choosing 折线 does not change the picked side"
shot creased

# The cut lines' pixels, for the steps that must keep them in sight.
navy() { paper "$1"; convert "$work/$1.png" -format %c histogram:info:- | awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }'; }
drawn=$(navy drawn)
[ "$drawn" -gt 200 ] || fail "the rectangle and the circle are not drawn in the cut lines' colour ($drawn pixels)"
inview() { [ "$(navy "$1")" -ge $((drawn * 9 / 10)) ]; }

# The radius dimension: a pick on the rim, then one where its text goes. The
# crease on top leaves the cuts without an outline, so the tool first asks
# whether to go on without a design size; a design with no dimension layer
# yet: the tool then offers to make one.
menu t d r
answerbox
answerbox
clickat "$rim" "$cy"
clickat "$((rim + 60))" "$((cy - 40))"
leavetool
shot dimension
waitfor "$deadline" inview dimensioned || fail "the rectangle and the circle are gone from sight with the dimension layer"

# File > Save of a design without a name asks for one.
menu f s
dialogup() { dialog=$(named '^另存为$'); [ -n "$dialog" ]; }
waitfor "$deadline" dialogup || fail "File > Save of the new design shows no dialog"
focuson "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 TRAY
xdotool key Return
title="Ruxo Quorbyx - TRAY - qrd $D/"
titled() { [ -n "$(named "^$title\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved name"
locked() { [ -s "$D/TRAY.QRD.alck" ]; }
waitfor "$deadline" locked || fail "the saved design is not locked"
[ -s "$D/TRAY.QRD" ] || fail "TRAY.QRD was not written"
main=$(named "^$title\$")
shot saved

cat >"$work/read.cmd" <<'EOF'
OLD U1
PRINT 'circle ',NUMTEXT(XORD(CENTER(2)),1,3,0),' ',NUMTEXT(YORD(CENTER(2)),1,3,0),' ',NUMTEXT(RADIUS(2),1,3,0)
LIST ALL
EOF
"$korvid" --open "$D/TRAY.QRD" "$work/read.cmd" >"$work/listing.txt" 2>&1 || fail "korvid cannot read the saved design back"
# The rectangle is a section of its own: four sides whose lengths are the
# two clicks' distances across and down, in one scale.
sides=$(awk '/^ *Contents of U1:R[0-9]+ /{r=1; next} /^ *Contents of/{r=0}
  r { for (i = 2; i <= NF; i++) if ($i ~ /^[<>^V]$/) print $(i - 1) }' "$work/listing.txt" | sort -n | tr '\n' ' ')
read -r s1 s2 s3 s4 <<<"$sides"
[ -n "${s4:-}" ] && [ "$s1" = "$s2" ] && [ "$s3" = "$s4" ] || fail "the saved design holds no rectangle (sides '$sides')"
read -r ox oy r <<<"$(sed -n 's/^circle //p' "$work/listing.txt" | head -n1)"
[ -n "${r:-}" ] || fail "the saved design holds no circle"
# Pixels per unit from the circle's radius; the rectangle's sides in
# pixels are the clicks' distances: the second fixes the width, the third
# the height.
awk -v a="$s1" -v b="$s3" -v r="$r" -v w=$((x2 - x1)) -v h=$((y2 - y1)) -v rp=$((rim - cx)) 'BEGIN {
  s = rp / r; lo = (w < h ? w : h) / s; hi = (w > h ? w : h) / s
  d1 = a / lo - 1; d2 = b / hi - 1
  exit !(d1 < 0.03 && d1 > -0.03 && d2 < 0.03 && d2 > -0.03) }' ||
  fail "the rectangle's sides $s1 and $s3 and the circle's radius $r do not follow the clicks"
grep -Eq '^ *.*Rad ' "$work/listing.txt" || fail "no radius dimension in the saved design"
# The side picked at the top (the first from the start click, drawn
# rightwards) is a crease, line type 2; the other three still cut.
types=$(awk '/^ *Contents of U1:R[0-9]+ /{r=1; next} /^ *Contents of/{r=0}
  r && $7 ~ /^[<>^V]$/ { print $2 $7 }' "$work/listing.txt" | tr '\n' ' ')
[ "$types" = "2> 1V 1< 1^ " ] || fail "the saved rectangle's sides have line types '$types', not a crease at the top and cuts elsewhere"

# File > Close leaves the empty frame and lets the lock go.
menu f c
closed() { [ -n "$(named '^Ruxo Quorbyx$')" ] && [ -z "$(named "^$title\$")" ]; }
waitfor "$deadline" closed || fail "File > Close did not close the design"
unlocked() { [ ! -e "$D/TRAY.QRD.alck" ]; }
waitfor "$deadline" unlocked || fail "the closed design's lock is left behind"
main=$(named '^Ruxo Quorbyx$')
# The File menu lists it first among the recent designs.
menu f 1
waitfor "$deadline" titled || fail "the first recent design did not open TRAY"
main=$(named "^$title\$")
# The design opens fitted to the window, at a scale of its own: its cut
# lines are counted over the whole screen.
wholenavy() {
  import -display "$display" -window root "$work/whole.png" 2>/dev/null
  convert "$work/whole.png" -format %c histogram:info:- | awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
fitted() { [ "$(wholenavy)" -ge $((drawn / 2)) ]; }
waitfor "$deadline" fitted || fail "the reopened design does not show its rectangle and circle"
shot reopened

# File > Print, then its preview button: one page of the design.
menu f p
printup() { dialog=$(named '^打印$'); [ -n "$dialog" ]; }
waitfor "$deadline" printup || fail "File > Print shows no dialog"
mapped() { xwininfo -display "$display" -id "$dialog" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the print dialog is not shown"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The button's middle, from where the dialog's layout puts it.
clickat $((X + WIDTH * 106 / 300)) $((Y + HEIGHT * 177 / 212))
previewup() { preview=$(named '^预览$'); [ -n "$preview" ]; }
waitfor "$deadline" previewup || fail "the print dialog's preview button shows no preview"
sleep 1
shot preview
focuson "$preview"
xdotool key Escape
previewgone() { [ -z "$(named '^预览$')" ]; }
waitfor "$deadline" previewgone || fail "the preview did not close on Esc"
focuson "$dialog"
xdotool key Escape
printgone() { [ -z "$(named '^打印$')" ]; }
waitfor "$deadline" printgone || fail "the print dialog did not close on Esc"

menu f x
waitfor "$deadline" ended || fail "File > Exit: the program is still running"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "File > Exit: the program ended with status $status"
[ -e "$D/TRAY.QRD.alck" ] && fail "the design's lock is left behind at exit"
echo "1 passed, 0 failed"
