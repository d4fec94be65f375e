#!/usr/bin/env bash
# The rule paths of a layout made on a virtual display, as a die maker
# makes them: a layout whose die holds three cutting rules, with two
# special rules to bend them as, is opened; Production > Rule path tools >
# Make rule paths shows the die's rule in its dialog, the steep pieces are
# given the second special rule, and OK makes the rule path layer, which
# the window draws (View > View options > Rule path ends marks where each
# path starts; the design check beside it finds no double lines, the paths
# lying on the rules they are made of); Edit > Undo takes it away as one
# step. File > Save
# writes the layout, in which the console finds the paths with their path
# types. Pictures of the steps go to the output folder.
# Usage: desktop-layout-rulepaths.sh PROGRAM CONSOLE DATA-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-rulepaths-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"

# The layout: a U of cutting rules on its die, 100 wide and 50 high, and
# the special rules CUTPATH and BENDPATH, both cuts.
cat >"$work/make.cmd" <<'CMD'
NEWLTYPE "CUTPATH" "" "RCUT" "" "" "" "" ""  TYPE 1
NEWLTYPE "BENDPATH" "" "RCUT" "" "" "" "" ""  TYPE 2
ITEM 10
FROM 0,0 TO 100,0
ITEM 20
FROM 100,0 TO 100,50
ITEM 30
FROM 100,50 TO 0,50
MOVEOVER 10 POSITION "DIE" TYPE 1
MOVEOVER 20 POSITION "DIE" TYPE 1
MOVEOVER 30 POSITION "DIE" TYPE 1
CMD
(cd "$D" && "$korvid" --layout --save RP.MFG "$work/make.cmd") >"$work/make.log" 2>&1 ||
  fail "the console cannot make the layout: $(cat "$work/make.log")"

startxserver
desktopenv "$data"
chmod 700 "$work"
(cd "$D" && exec "$program" nosplash RP.MFG) >"$work/run.log" 2>&1 &
pid=$!
title='^Ruxo Quorbyx - RP - mfg'
up() {
  local w
  # A layout without its machines asks for them first.
  w=$(named '^拼版设置$')
  [ -n "$w" ] && answer "$w" Return
  [ -n "$(named "$title")" ] || ! kill -0 "$pid" 2>/dev/null
}
waitfor "$deadline" up
kill -0 "$pid" 2>/dev/null || fail "the program ended instead of opening the layout"
main=$(named "$title")
[ -n "$main" ] || fail "the layout file does not open in a layout window"
sleep 1
w=$(box)
[ -n "$w" ] && answer "$w" Return
nobox open "opening the layout"
picture
cp "$work/screen.png" "$work/before.png"
shot open

differs() {
  picture && [ "$(compare -metric AE "$1" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge "$2" ]
}
# The drawing alike, the status bar (which tells what was made) left out.
same() {
  picture || return 1
  convert "$1" -crop 1000x640+40+80 +repage "$work/a.png" && convert "$work/screen.png" -crop 1000x640+40+80 +repage "$work/b.png" &&
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | awk '{ print int($1) }')" -le 50 ]
}

# Production > Rule path tools > Make rule paths: one row, the die's cut;
# the alternate path type (the steep pieces') becomes BENDPATH.
keys alt+m u m
opens '^生成圆板刀$' "Production > Rule path tools > Make rule paths"
dialog=$opened
shot dialog
answer "$dialog" alt+a
answer "$dialog" Down
shot dialog-chosen
answer "$dialog" Return
closes '^生成圆板刀$' "the rule path dialog stays after OK"
nobox make "making the rule paths"
waitfor "$deadline" differs "$work/before.png" 300 || { shot made; fail "the window does not show the rule paths"; }
sleep 1
picture
shot made
# The paths lie on the die rules in their colour: View > View options >
# Rule path ends marks where each path starts, which only the paths give.
drawn() {
  picture || return 1
  convert "$work/before.png" -crop 1000x640+40+80 +repage "$work/a.png" && convert "$work/screen.png" -crop 1000x640+40+80 +repage "$work/b.png" &&
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | awk '{ print int($1) }')" -ge 30 ]
}
keys alt+v s Down Right Return
waitfor "$deadline" drawn || { shot ends; fail "View > View options > Rule path ends marks no path"; }
sleep 1
picture
cp "$work/screen.png" "$work/made.png"
shot ends
# The design check's window beside the drawing tells what it told before:
# no double lines (no Fix button), no gaps.
convert "$work/before.png" -crop 270x165+750+80 +repage "$work/a.png"
convert "$work/made.png" -crop 270x165+750+80 +repage "$work/b.png"
[ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | awk '{ print int($1) }')" -le 20 ] ||
  fail "the design check takes the rule paths for double lines"

# Edit > Undo takes the whole layer away, Edit > Redo brings it back.
keys alt+e u
waitfor "$deadline" same "$work/before.png" || { shot undone; fail "Edit > Undo does not take the rule paths away"; }
nobox undo "undoing the rule paths"
keys alt+e r
waitfor "$deadline" same "$work/made.png" || { shot redone; fail "Edit > Redo does not bring the rule paths back"; }
nobox redo "redoing the rule paths"

# File > Save; the console finds the three paths, one per rule: the
# vertical one is of its own type and joins neither of the others.
keys alt+f s
sleep 2
w=$(named '^另存为$')
if [ -n "$w" ]; then
  answer "$w" Return
fi
nobox save "saving the layout"
cat >"$work/read.cmd" <<'CMD'
SIZE SECTION :RULEPATH:RULE:PATH1 VARIABLE X1 Y1 X2 Y2
PRINT 'Path ',NUMTEXT(X1,1,0,0),',',NUMTEXT(Y1,1,0,0),' ',NUMTEXT(X2,1,0,0),',',NUMTEXT(Y2,1,0,0)
SIZE SECTION :RULEPATH:RULE:PATH2 VARIABLE X1 Y1 X2 Y2
PRINT 'Path ',NUMTEXT(X1,1,0,0),',',NUMTEXT(Y1,1,0,0),' ',NUMTEXT(X2,1,0,0),',',NUMTEXT(Y2,1,0,0)
SIZE SECTION :RULEPATH:RULE:PATH3 VARIABLE X1 Y1 X2 Y2
PRINT 'Path ',NUMTEXT(X1,1,0,0),',',NUMTEXT(Y1,1,0,0),' ',NUMTEXT(X2,1,0,0),',',NUMTEXT(Y2,1,0,0)
SET N = 0
TRY USNNOT
  SIZE SECTION :RULEPATH:RULE:PATH4 VARIABLE X1 Y1 X2 Y2
  SET N = 1
RECOVER
ENDTRY
PRINT 'Fourth ',NUMTEXT(N,1,0,0)
CMD
cp "$D/RP.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
paths=$(echo "$read" | grep '^Path ' | sort | tr '\n' ' ')
[ "$paths" = "Path 0,0 100,0 Path 0,50 100,50 Path 100,0 100,50 " ] || fail "the saved layout does not hold the three paths: $read"
echo "$read" | grep -qx 'Fourth 0' || fail "the saved layout holds more than three paths: $read"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "4 passed, 0 failed"
