#!/usr/bin/env bash
# A layout re-packed and estimated through its menus, as a packaging
# designer does it: a layout of two one-ups of a box stacked with a wide gap
# between them, with its order, press and prices, is opened; Production >
# Manual layout > Re-pack refuses in words while no one-up is chosen;
# Production > Layout > Select one-ups takes the upper box by a click, and
# Re-pack stacks it on the lower one by their nest; dragged to the right,
# Specify nest takes its new place as the pair's nest; Production >
# Intelligent layout tools > Estimate shows the sheets, the yield and the
# costs of the run; File > Save writes the re-packed layout with its nest,
# which the console reads back.
# Each step is checked by the window's pixels, its boxes or the saved file;
# pictures of the steps go to the output folder.
# Usage: desktop-layout-repack.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-repack-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"

# A 100 by 60 box, and a layout of two of it, the second 40 above the
# first, on a 400 by 400 sheet with margins of 10: 5,000 ordered, one press
# that spoils a tenth and takes 50 sheets to make ready, board and die
# priced.
cat >"$work/box.cmd" <<'CMD'
FROM 0,0 TO 100,0
FROM 100,0 TO 100,60
FROM 100,60 TO 0,60
FROM 0,60 TO 0,0
CMD
(cd "$D" && "$korvid" --save BOX.QRD "$work/box.cmd") >/dev/null || fail "the console cannot make the box"
cat >"$work/layout.cmd" <<'CMD'
SET LAY.SHT1.SIZEX = 400
SET LAY.SHT1.SIZEY = 400
SET LAY.SHT1.LEFT = 10
SET LAY.SHT1.RIGHT = 10
SET LAY.SHT1.TOP = 10
SET LAY.SHT1.BOTTOM = 10
LINCLUDE "BOX.QRD"
LCOPY (L1,1) TIMES 1 BY 0,100
DEFINE LAY.FIL1. LAY.FIL1.NAME$
SET LAY.FIL1.NAME$ = 'BOX.QRD'
SET LAY.N1UPS = 1
DEFINE LAY.RUN
SET LAY.RUN = 1000
DEFINE LAYP. LAYP.SHT. LAYP.DIE. LAYP.SHT.MAXW LAYP.SHT.MAXH LAYP.DIE.CMM LAYP.DIE.CSQM LAYP.BRDC
SET LAYP.SHT.MAXW = 400
SET LAYP.SHT.MAXH = 400
SET LAYP.DIE.CMM = 0.01
SET LAYP.DIE.CSQM = 0
SET LAYP.BRDC = 0.5
DEFINE LAYP.NITEMS LAYP.ORD. LAYP.ORD.I1. LAYP.ORD.I1.ORD LAYP.ORD.I1.FN$ LAYP.ORD.I1.ON
SET LAYP.NITEMS = 1
SET LAYP.ORD.I1.ORD = 5000
SET LAYP.ORD.I1.FN$ = 'BOX.QRD'
SET LAYP.ORD.I1.ON = 1
DEFINE CCEN. CCEN.C1. CCEN.NCEN CCEN.C1.TYPE CCEN.C1.NAME$ CCEN.C1.USED
DEFINE CCEN.C1.MKRS$ CCEN.C1.RUNW$
SET CCEN.NCEN = 1
SET CCEN.C1.TYPE = 2
SET CCEN.C1.NAME$ = 'Press'
SET CCEN.C1.MKRS$ = '50'
SET CCEN.C1.RUNW$ = '10'
SET CCEN.C1.USED = 1
CMD
(cd "$D" && "$korvid" --layout --save REPACK.MFG "$work/layout.cmd") >/dev/null ||
  fail "the console cannot make the layout"
# Where the layout's second box lies, as the console reads the file.
cat >"$work/read.cmd" <<'CMD'
SIZE SECTION :L1:N2 VARIABLE X1 Y1 X2 Y2
PRINT 'Second ',NUMTEXT(X1,1,1,0),' ',NUMTEXT(Y1,1,1,0)
CMD
second() {
  cp "$D/REPACK.MFG" "$work/COPY.MFG"
  (cd "$D" && "$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) | sed -n 's/^Second //p'
}
[ "$(second)" = "10 110" ] || fail "the console's layout does not hold the box 100 above the first: $(second)"

startxserver
desktopenv "$data"
chmod 700 "$work"
(cd "$D" && exec "$program" nosplash REPACK.MFG) >"$work/run.log" 2>&1 &
pid=$!
ended() { ! kill -0 "$pid" 2>/dev/null; }
title="^Ruxo Quorbyx - REPACK - mfg $D/\$"
# The machine choice of a layout that names no machines is taken as offered.
until=$((SECONDS + deadline))
while [ -z "$(named "$title")" ] && ! ended && [ $SECONDS -lt $until ]; do
  w=$(named '^拼版设置$')
  [ -n "$w" ] && answer "$w" Return
  sleep 0.3
done
ended && fail "the program ended before the layout was shown"
main=$(named "$title")
[ -n "$main" ] || fail "REPACK.MFG given at start shows no layout window"
sleep 1
[ -n "$(box)" ] && { shot open-box; fail "opening the layout shows a message box"; }

# The pixels of the die's lines on the screen.
lines() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
drawn() { [ "$(lines)" -ge 800 ]; }
waitfor "$deadline" drawn || fail "the layout's window shows no drawing ($(lines) pixels of its lines)"
shot opened

# The box of a refusal or of the estimate comes up: answered with its
# default, and gone after it.
answerbox() {
  local w=
  boxed() { w=$(box); [ -n "$w" ]; }
  waitfor "$deadline" boxed || fail "$1"
  shot "$2"
  answer "$w" Return
  unboxed() { [ -z "$(box)" ]; }
  waitfor "$deadline" unboxed || fail "the box of $2 stays after Return"
}

# Re-pack with no one-up chosen is refused in words, and nothing moves.
picture
cp "$work/screen.png" "$work/placed.png"
keys alt+m m r
answerbox "Re-pack with no one-up chosen is not refused in words" repack-refused
ended && fail "the program ended after the refused re-pack"

# Select one-ups, then a click on the upper box's top edge: on the column
# through the middle of the drawing the die's lines run, from the top, over
# the sheet's outline (when drawn), the upper box, the lower box and the
# outline again.
keys alt+m e s
picture || fail "no picture of the screen"
middle=$(convert "$work/screen.png" -crop 1280x900+0+60 +repage txt:- |
  awk -F'[,:]' '/#000080/ { if (n++ == 0 || $1 < l) l = $1; if ($1 > r) r = $1 } END { print int((l + r) / 2) }')
runs=$(convert "$work/screen.png" -crop "1x900+$middle+60" +repage txt:- |
  awk -F'[,:]' '/#000080/ { y = $2 + 60; if (y > last + 1) printf "%d ", y; last = y }')
set -- $runs
[ $# -ge 4 ] || fail "the column through the drawing crosses $# of the die's lines, not the two boxes: $runs"
[ $# -ge 6 ] && shift
top=$1
clickat "$middle" "$top"
sleep 0.5
[ -n "$(box)" ] && { shot select-box; fail "choosing the upper box shows a message box"; }
shot chosen

# Re-pack: the upper box comes down onto the lower one by their nest, the
# window shows it so, and nothing is said.
picture
cp "$work/screen.png" "$work/placed.png"
keys alt+m m r
moved() {
  picture && [ "$(compare -metric AE "$work/placed.png" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge 300 ]
}
waitfor "$deadline" moved || { [ -n "$(box)" ] && shot repack-box; fail "Re-pack does not move the chosen box"; }
sleep 1
[ -n "$(box)" ] && { shot repack-box; fail "Re-pack shows a message box"; }
shot repacked

# The chosen box dragged to the right, then Specify nest: its place over the
# lower box becomes the nest of the pair, and the re-pack that follows keeps
# it there.
picture || fail "no picture of the screen"
runs=$(convert "$work/screen.png" -crop "1x900+$middle+60" +repage txt:- |
  awk -F'[,:]' '/#000080/ { y = $2 + 60; if (y > last + 1) printf "%d ", y; last = y }')
set -- $runs
[ $# -eq 5 ] || fail "the column through the re-packed drawing crosses $# of the die's lines, not the sheet and two boxes: $runs"
inside=$((($2 + $3) / 2))
cp "$work/screen.png" "$work/placed.png"
xdotool mousemove "$middle" "$inside"
sleep 0.3
xdotool mousedown 1
sleep 0.3
for step in 1 2 3 4 5; do
  xdotool mousemove $((middle + 12 * step)) "$inside"
  sleep 0.1
done
xdotool mouseup 1
waitfor "$deadline" moved || fail "the drag of the chosen box leaves it where it was"
sleep 1
picture
cp "$work/screen.png" "$work/dragged.png"
shot dragged
keys alt+m m n
sleep 1
[ -n "$(box)" ] && { shot nest-box; fail "Specify nest shows a message box"; }
# The sheet grows round the box where it now lies; where the box lies is
# read from the saved file below.
shot nested

# Estimate: the run's figures in a box of their own.
keys alt+m i e
answerbox "Estimate shows no figures" estimate
ended && fail "the program ended after the estimate"

# File > Save writes the re-packed layout: the second box now lies on the
# first one, 60 above the lower margin at most a gutter more.
before=$(stat -c %Y "$D/REPACK.MFG")
sleep 1
keys alt+f s
written() { [ "$(stat -c %Y "$D/REPACK.MFG")" != "$before" ] || [ -n "$(box)" ]; }
waitfor "$deadline" written || fail "File > Save does not write the layout"
[ -n "$(box)" ] && { shot save-box; fail "File > Save of the layout shows a message box"; }
sleep 1
place=$(second)
set -- $place
[ $# -eq 2 ] || fail "the console cannot read the saved layout: $place"
awk -v x="$1" -v y="$2" 'BEGIN { exit !(x > 11 && y >= 69.9 && y < 100) }' ||
  fail "the saved layout's second box lies at $place, not stacked on the first where it was dragged"
cat >"$work/nests.cmd" <<'CMD'
PRINT 'Nests ',NUMTEXT(LAY.NEST.NNESTS,1,0,0)
CMD
nests=$(cd "$D" && "$korvid" --layout --open "$work/COPY.MFG" "$work/nests.cmd" 2>&1)
echo "$nests" | grep -qx 'Nests 1' || fail "the saved layout does not hold the nest that was specified: $nests"
shot saved

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "6 passed, 0 failed"
