#!/usr/bin/env bash
# Ejection rubber made for a layout through its menus, on a virtual display:
# a drawing with a sheet comes in as a layout and Production > Manual layout
# > Add one-ups takes the carton; Production > (G) > (A) rubbers every waste area of the
# die, (C) lays the plastic cover over it and (K) checks it, none of them
# with a box to answer; Production > (G) > (D) makes the hand-piece tool
# current, whose die loop follows the pointer, and a click adds a piece
# there; File > Save writes the layout, and the console finds the rubber
# type sections, their pieces and the stored rubber type in the saved file.
# Pictures of the steps go to the output folder.
# Usage: desktop-layout-rubber.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-rubber-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# In the scratch folder: the example writes its pictures beside itself.
(cd "$D" && "$korvid" --save carton.qrd "$source/examples/carton.cmd") >/dev/null ||
  fail "the console cannot make the carton"

# A drawing with a sheet's outline comes in as a layout (a layout made by
# File > New has no sheet yet, so its waste would have no bound).
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
layouttuning
openlayout
opens() {
  local title=$1 what=$2
  opened=
  shown() { opened=$(named "$title"); [ -n "$opened" ] || ended; }
  waitfor "$deadline" shown
  ended && fail "the program ended after $what"
  [ -n "$opened" ] || fail "$what shows no window titled $title"
}
count() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk -v colour="$1" '$0 ~ colour { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
lines() { count '#000080'; }
changedfrom() { picture && [ "$(compare -metric AE "$1" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge 200 ]; }
sheetup() { [ "$(lines)" -ge 500 ]; }
waitfor "$deadline" sheetup || fail "the layout's window shows no drawing ($(lines) pixels of its lines)"
nobox layout "the layout"
shot layout

# Production > Manual layout > Add one-ups takes the carton.
picture
cp "$work/screen.png" "$work/before.png"
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 carton.qrd
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after the carton was chosen"
drawn() { picture && [ "$(lines)" -ge 1000 ] && changedfrom "$work/before.png"; }
waitfor "$deadline" drawn || fail "the carton is not drawn ($(lines) pixels of its lines)"
nobox oneup "adding the carton"
shot oneup

# Production > (G) > (D): the die loop under the pointer is shown while it
# moves (the band's pen over the paper), and a click adds a piece there.
keys alt+m g d
sleep 0.5
nobox handtool "the hand-piece tool"
eval "$(xdotool getwindowgeometry --shell "$main")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
picture
cp "$work/screen.png" "$work/before.png"
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousemove $((cx + 5)) "$cy"
sleep 0.5
shot hand-drag
xdotool click 1
sleep 1
nobox hand "adding a piece by hand"
shot hand
keys Escape

# Production > (G) > (A): the rubber is drawn over the die, and nothing is
# said (the status bar tells it is done).
picture
cp "$work/screen.png" "$work/before.png"
keys alt+m g a
rubbered() { changedfrom "$work/before.png"; }
waitfor "$deadline" rubbered || { shot auto; fail "Production > (G) > (A) leaves the window as it was"; }
nobox auto "the automatic rubber"
shot auto

# Production > (G) > (C) lays the plastic cover, (K) checks the rubber.
keys alt+m g c
nobox cover "the plastic cover"
shot cover
keys alt+m g k
nobox check "the rubber check"
shot check

# File > Save names the layout; the console reads back its rubber.
keys alt+f s
opens '^另存为$' "File > Save of the layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 RUBBER.MFG
xdotool key Return
titled() { [ -n "$(named "^Ruxo Quorbyx - RUBBER - mfg $D/\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved layout"
[ -s "$D/RUBBER.MFG" ] || fail "RUBBER.MFG was not written"
shot saved
# The pieces are named R<element>N<shape>: one line for each name the
# first two elements may have.
{
  echo "PRINT 'Rubber ',NUMTEXT(SECEXISTS(:RUBBER:RT1),1,0,0)"
  echo "PRINT 'Types ',NUMTEXT(RUBT.NTYPES,1,0,0)"
  for r in 1 2; do
    for n in $(seq 1 24); do echo "PRINT 'Piece ',NUMTEXT(SECEXISTS(:RUBBER:RT1:R${r}N$n),1,0,0)"; done
  done
} >"$work/read.cmd"
cp "$D/RUBBER.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'Rubber 1' || fail "the saved layout holds no rubber type section: $read"
[ "$(echo "$read" | grep -cx 'Piece 1')" -eq 2 ] || fail "the saved layout holds not two rubber pieces: $read"
echo "$read" | grep -qE '^Types [1-9]' || fail "the saved layout keeps no rubber type: $read"

keys alt+f x
waitfor "$deadline" ended || fail "File > Exit leaves the program running"
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status after File > Exit"
echo "5 passed, 0 failed"
