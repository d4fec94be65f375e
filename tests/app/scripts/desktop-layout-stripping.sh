#!/usr/bin/env bash
# The stripping tools of a layout driven through its menus, on a virtual
# display: a drawing comes in as a layout and the design is added twice as
# one-ups; Production > (P) > Automatic one-up order orders them from the
# corner clicked and shows their numbers, the order by hand takes a click;
# the mounting bar is placed at the height clicked; the strip rule it made
# is dragged down a little and copied; even chop rules are set from that
# rule toward a free point; File > Save writes the layout, and the console
# finds the one-ups and the strip rules of the bar, of its copy and of the
# chop in the saved file. Pictures of the steps go to the output folder.
# Usage: desktop-layout-stripping.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-stripping-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
"$korvid" --save "$D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "the console cannot make the design"
# The same carton under a second name: a layout takes each design once.
cp "$D/BOX.QRD" "$D/BOX2.QRD"
layouttuning

openlayout

count() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk -v colour="$1" '$0 ~ colour { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
lines() { count '#000080|#FF00FF'; }
drawn() { [ "$(lines)" -ge 1500 ]; }
waitfor "$deadline" drawn || fail "the layout's window shows no drawing ($(lines) pixels of its lines)"
nobox() {
  local w
  w=$(box)
  [ -z "$w" ] && return 0
  shot "$1"
  fail "$2"
}
signature() { picture && convert "$work/screen.png" -format '%#' info:; }

# Production > Manual layout > Add one-ups, twice: the design comes on the
# sheet as a one-up each time.
for n in 1 2; do
  file=BOX.QRD
  [ $n -eq 2 ] && file=BOX2.QRD
  before=$(lines)
  keys alt+m m a
  opens '^添加单模$' "Production > Manual layout > Add one-ups"
  xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
  sleep 0.3
  xdotool type --delay 30 "$file"
  xdotool key Return
  closes '^添加单模$' "the one-up's file dialog stays after its file was chosen"
  more() { [ "$(lines)" -ge $((before + 300)) ] || [ -n "$(box)" ]; }
  waitfor "$deadline" more
  sleep 1
  nobox oneup$n-box "adding one-up $n shows a message box"
done
shot oneups

eval "$(xdotool getwindowgeometry --shell "$main")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))

# Production > (P) > (U) Automatic one-up order, from the bottom left corner.
keys alt+m p u
sleep 0.5
nobox autoorder-refused "the automatic one-up order is refused with a box"
shot autoorder-tool
before=$(signature)
clickat $((X + WIDTH / 5)) $((Y + HEIGHT * 4 / 5))
sleep 1
nobox autoorder-box "the automatic one-up order shows a box"
# The one-ups' numbers come on the picture.
[ "$(signature)" != "$before" ] || fail "the automatic one-up order shows no numbers"
shot autoorder
keys Escape

# Production > (P) > (O) One-up order by hand: a click on the first one-up
# starts the sequence there, Esc ends it.
keys alt+m p o
sleep 0.5
nobox handorder-refused "the one-up order by hand is refused with a box"
clickat "$cx" "$cy"
sleep 0.5
nobox handorder-box "a click of the one-up order by hand shows a box"
shot handorder
keys Escape

# Production > (P) > (M) Mounting bar at the window's middle height.
keys alt+m p m
sleep 0.5
clickat "$cx" "$cy"
sleep 1
nobox bar-box "the mounting bar shows a box"
shot bar

keys Escape

# The strip rule the bar made in the waste beside the one-ups, on the
# window's middle row: the first pixels of the lines' colour right of the
# largest one-up's right edge.
picture || fail "no picture of the screen"
rx=$(convert "$work/screen.png" -crop "$((X + WIDTH))x1+0+$cy" txt:- |
  awk -F'[,:]' '/#000080/ { x[n++] = $1 } END { if (n >= 3) print x[n - 2] - 3 }')
[ -n "$rx" ] || fail "no strip rule of the mounting bar is drawn on the middle row"

# Production > (P) > (D) Drag strip rule: a click picks the rule, its drag
# lines follow the pointer, Ctrl and a click copy it lower down.
keys alt+m p d
sleep 0.5
clickat "$rx" "$cy"
xdotool mousemove "$rx" $((cy + 30))
sleep 0.3
xdotool mousemove "$rx" $((cy + 40))
sleep 0.5
# The band's pen inverts the white paper to green.
banded() { [ "$(count '#007F00')" -ge 5 ]; }
waitfor "$deadline" banded || fail "the drag tool draws no drag lines of the picked rule"
shot drag-lines
xdotool keydown ctrl click 1 keyup ctrl
sleep 1
nobox drag-box "dragging the strip rule shows a box"
shot dragged
keys Escape

# Production > (P) > (E) Even chop: the spacing asked first, then the first
# line (the bar's rule) and a free point below it; Enter stores the rules.
keys alt+m p e
opens '^小键盘$' "Production > (P) > (E) Even chop"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 2
xdotool key Return
closes '^小键盘$' "the spacing's keypad stays after its value"
sleep 0.5
clickat "$rx" "$cy"
clickat "$rx" $((cy + 100))
sleep 0.5
waitfor "$deadline" banded || fail "the even chop rules are not shown before they are stored"
shot chop-waiting
keys Return
sleep 1
nobox chop-box "storing the even chop rules shows a box"
shot chopped
keys Escape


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

# The console reads the saved layout: the two one-ups, the strip layer with
# the bar's rule, its dragged copy and the chop rules, each stored as a rule
# of its own.
cat >"$work/read.cmd" <<'CMD'
PRINT 'Oneups ',NUMTEXT(SECEXISTS(:L1:N1),1,0,0),NUMTEXT(SECEXISTS(:L1:N2),1,0,0)
PRINT 'Rules ',NUMTEXT(SECEXISTS(:STRIP:GEOM:U150:S1),1,0,0),NUMTEXT(SECEXISTS(:STRIP:GEOM:U150:S2),1,0,0)
PRINT 'Chop ',NUMTEXT(SECEXISTS(:STRIP:GEOM:U150:S3),1,0,0)
CMD
cp "$D/LAYOUT.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'Oneups 11' || fail "the saved layout does not hold both one-ups: $read"
echo "$read" | grep -qx 'Rules 11' || fail "the saved layout lacks the mounting bar's strip rule or its dragged copy: $read"
echo "$read" | grep -qx 'Chop 1' || fail "the saved layout holds no even chop rules: $read"

keys alt+f x
ended() { ! kill -0 "$pid" 2>/dev/null; }
waitfor "$deadline" ended || fail "File > Exit leaves the program running"
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status after File > Exit"
echo "6 passed, 0 failed"
