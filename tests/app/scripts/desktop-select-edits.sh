#!/usr/bin/env bash
# The selection tool's handles and the tools' typed angles driven through X
# input on a virtual display, each in a session of its own on a box of four
# lines (100 by 50 from the origin) with two short marks at the top left
# and the bottom right that give the view its extent: the box turned a quarter turn by its rotation handle; scaled
# to 150 % by its bottom-right corner; one side's end moved by the line
# editor onto the box's top-right corner; a rectangle's first offset typed
# and Esc, which leaves the view as it was; a typed move of 10 at 0, 90,
# 180 and 270 degrees, which ends where the line tool's typed line of the
# same angle ends. Each saved design is read back by the console program.
# Usage: desktop-select-edits.sh PROGRAM KORVID DATA-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
D=$work/D
# The screen at a step, kept for the one who reads the log.
shot() { keepscreen "select-edits-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/listing.txt"; }
startxserver
desktopenv "$data"
chmod 700 "$work"
cat >"$work/box.cmd" <<'EOF'
FROM 0,0 TO 100,0
TO 100,50
TO 0,50
TO 0,0
FROM -60,100 TO -59,100
FROM 159,-50 TO 160,-50
EOF

mainwindow() { xdotool search --name "^Ruxo Quorbyx - BOX" 2>/dev/null | head -n1; }
# Digits typed, anything else a key.
keys() {
  for k in "$@"; do
    case $k in
      [0-9.]*) xdotool type --delay 60 "$k" ;;
      *) xdotool key "$k" ;;
    esac
    sleep 0.2
  done
  sleep 0.4
}
leavetool() { keys Escape Escape; }
# The program on a fresh copy of the box; the view's scale and place from
# the picture: the marks are the corners of what it shows.
begin() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
  rm -rf "$D" "$work/registry"
  mkdir -p "$D"
  "$korvid" --save "$D/BOX.QRD" "$work/box.cmd" >/dev/null || fail "korvid cannot make the design"
  (cd "$D" && exec "$program" nosplash BOX.QRD) >"$work/run.log" 2>&1 &
  pid=$!
  titled() { [ -n "$(mainwindow)" ] || ! kill -0 "$pid" 2>/dev/null; }
  waitfor "$deadline" titled
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
  main=$(mainwindow)
  mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
  waitfor "$deadline" mapped || fail "the main window is not shown"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  sleep 1.5
  xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
  sleep 0.5
  import -display "$display" -window root "$work/start.png" 2>/dev/null || fail "no picture of the screen"
  # The drawing area: below the bars, right of the tool column.
  local box
  box=$(convert "$work/start.png" -crop $((WIDTH - 40))x$((HEIGHT - 120))+$((X + 40))+$((Y + 100)) +repage \
    -fill white +opaque '#000080' -trim -format '%w %h %X %Y' info: 2>/dev/null)
  read -r bw bh bx by <<<"$box"
  [ -n "${by:-}" ] && [ "$bw" -gt 200 ] || fail "the design is not in the view ($box)"
  left=$((X + 40 + ${bx#+})) top=$((Y + 100 + ${by#+}))
  # World -60..160 across, -50..100 up.
  sx=$(awk -v w="$bw" 'BEGIN { printf "%.6f", (w - 1) / 220 }')
  sy=$(awk -v h="$bh" 'BEGIN { printf "%.6f", (h - 1) / 150 }')
}
px() { awk -v x="$1" -v l="$left" -v s="$sx" 'BEGIN { printf "%d", l + (x + 60) * s + 0.5 }'; }
py() { awk -v y="$1" -v t="$top" -v s="$sy" 'BEGIN { printf "%d", t + (100 - y) * s + 0.5 }'; }
# A press, a drag in a few steps and a release, in world units.
dragworld() {
  local x0 y0 x1 y1 i
  x0=$(px "$1") y0=$(py "$2") x1=$(px "$3") y1=$(py "$4")
  xdotool mousemove "$x0" "$y0"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $((x0 + (x1 - x0) * i / 6)) $((y0 + (y1 - y0) * i / 6))
    sleep 0.1
  done
  xdotool mousemove "$x1" "$y1"
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}
# The box chosen by a window dragged round it on empty paper (clear of the
# design check floating at the top right).
selectbox() { dragworld -25 70 125 -30; }
save() {
  local before
  before=$(stat -c %Y.%s "$D/BOX.QRD")
  menu f s
  changed() { [ "$(stat -c %Y.%s "$D/BOX.QRD")" != "$before" ]; }
  waitfor "$deadline" changed || fail "the design was not saved"
  sleep 0.5
}
# The saved design's points: each line of the command file prints a name
# and two numbers.
readback() {
  "$korvid" --open "$D/BOX.QRD" "$1" >"$work/listing.txt" 2>&1 || fail "korvid cannot read the saved design back"
}
value() { sed -n "s/^$1 //p" "$work/listing.txt" | head -n1; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }
at() {
  local x y
  read -r x y <<<"$(value "$1")"
  [ -n "${y:-}" ] || fail "$4: no $1 in the saved design"
  near "$x" "$2" 0.01 && near "$y" "$3" 0.01 || fail "$4: $1 is at $x $y, not $2 $3"
}
cat >"$work/box-points.cmd" <<'EOF'
PRINT 's1 ',NUMTEXT(XORD(START(1)),1,3,0),' ',NUMTEXT(YORD(START(1)),1,3,0)
PRINT 'e1 ',NUMTEXT(XORD(END(1)),1,3,0),' ',NUMTEXT(YORD(END(1)),1,3,0)
PRINT 'e2 ',NUMTEXT(XORD(END(2)),1,3,0),' ',NUMTEXT(YORD(END(2)),1,3,0)
LIST ALL
EOF

passed=0
# 1. A quarter turn by the rotation handle, 50 pixels right of the middle
# of the right side: dragged to straight above the centre.
begin
selectbox
shot rotate-selected
hx=$(($(px 100) + 50)) hy=$(py 25)
xdotool mousemove "$hx" "$hy"
sleep 0.2
xdotool mousedown 1
sleep 0.4
shot rotate-pressed
cx=$(px 50)
for y in $((hy - 20)) $((hy - 60)) $((hy - 120)) $((hy - 150)); do
  xdotool mousemove $((hx - (hx - cx) * (hy - y) / 150)) "$y"
  sleep 0.15
done
xdotool mousemove "$cx" $((hy - 150))
sleep 0.4
shot rotate-drag
xdotool mouseup 1
sleep 0.6
shot rotate-done
save
readback "$work/box-points.cmd"
# About the centre (50,25): (0,0) goes to (75,-25), (100,0) to (75,75).
at s1 75 -25 "the turned box"
at e1 75 75 "the turned box"
passed=$((passed + 1))

# 2. The bottom-right corner dragged to 150 %: scaled about the top-left.
begin
selectbox
dragworld 100 0 150 -25
shot scale-done
save
readback "$work/box-points.cmd"
at s1 0 -25 "the scaled box"
at e1 150 -25 "the scaled box"
passed=$((passed + 1))

# 3. The bottom side alone: a click on it picks it (and starts a move that
# Esc leaves); its end dragged onto the box's top-right corner.
begin
clickat "$(px 50)" "$(py 0)"
keys Escape
shot line-selected
dragworld 100 0 100 50
shot line-done
save
readback "$work/box-points.cmd"
at s1 0 0 "the edited line"
at e1 100 50 "the edited line"
passed=$((passed + 1))

# 4. The rectangle's width typed, the band showing its guide, then Esc:
# the view is as it was before the tool.
begin
rest() { xdotool mousemove "$(px -40)" "$(py -30)"; sleep 0.6; }
rest
import -display "$display" -window "$main" "$work/before.png" 2>/dev/null
menu t g r
clickat "$(px -50)" "$(py 60)"
keys 20 Tab
xdotool mousemove "$(px -30)" "$(py 70)"
sleep 0.3
rest
shot offset-typed
leavetool
rest
import -display "$display" -window "$main" "$work/after.png" 2>/dev/null
shot offset-escaped
# The drawing area left of the design check: the bars say which tool is
# current.
area=$(($(px 125) - 40))x$((HEIGHT - 180))+40+100
convert "$work/before.png" -crop "$area" +repage "$work/before-view.png"
convert "$work/after.png" -crop "$area" +repage "$work/after-view.png"
diff=$(compare -metric AE "$work/before-view.png" "$work/after-view.png" null: 2>&1)
[ "$diff" = 0 ] || fail "after Esc $diff pixels of the view differ from before the rectangle"
save
readback "$work/box-points.cmd"
grep -q 'Contents of U1:R' "$work/listing.txt" && fail "Esc left a rectangle in the design"
at e1 100 0 "the box after Esc"
passed=$((passed + 1))

# 5. A line of 10 typed from a click on empty paper, the pointer on either
# side, then the box moved by 10 at the same angle from its corner.
begin
cornerx=0 cornery=0
side=1 n=0
for angle in 0 90 180 270; do
  n=$((n + 1))
  cat >"$work/moves.cmd" <<EOF
PRINT 's1 ',NUMTEXT(XORD(START(1)),1,3,0),' ',NUMTEXT(YORD(START(1)),1,3,0)
OLD U1
PRINT 'line ',NUMTEXT(XORD(END($n))-XORD(START($n)),1,3,0),' ',NUMTEXT(YORD(END($n))-YORD(START($n)),1,3,0)
EOF
  menu t g l
  clickat "$(px -40)" "$(py $((85 - angle / 10)))"
  xdotool mousemove $(($(px -40) + 15)) $(($(py $((85 - angle / 10))) - 25 * side))
  sleep 0.3
  keys "$angle" Tab 10 Return
  shot "line-$angle"
  leavetool
  selectbox
  # The move tool from the editing bar, its pick-up on the box's corner.
  xdotool mousemove $((X + 177)) $((Y + 71))
  sleep 0.2
  xdotool click 1
  sleep 0.6
  clickat "$(px "$cornerx")" "$(py "$cornery")"
  # The move's angle box reads a typed angle from the axis its glyph shows:
  # with the pointer just above the x axis that is the x axis itself.
  xdotool mousemove $(($(px "$cornerx") + 30)) $(($(py "$cornery") - 10))
  sleep 0.3
  keys "$angle" Tab 10 Return
  shot "move-$angle"
  leavetool
  save
  readback "$work/moves.cmd"
  read -r lx ly <<<"$(value line)"
  read -r bx by <<<"$(value s1)"
  [ -n "${ly:-}" ] && [ -n "${by:-}" ] || fail "no line or box after the move at $angle"
  mx=$(awk -v a="$bx" -v b="$cornerx" 'BEGIN { printf "%.3f", a - b }')
  my=$(awk -v a="$by" -v b="$cornery" 'BEGIN { printf "%.3f", a - b }')
  near "$mx" "$lx" 0.01 && near "$my" "$ly" 0.01 ||
    fail "at $angle degrees the box moved by $mx $my, the line goes $lx $ly"
  near "$(awk -v l="$lx" -v m="$ly" 'BEGIN { print sqrt(l * l + m * m) }')" 10 0.01 ||
    fail "at $angle degrees the line is $lx $ly long"
  cornerx=$bx cornery=$by
  side=$((-side))
done
# Round the four quarters the box is back where it began.
near "$cornerx" 0 0.01 && near "$cornery" 0 0.01 || fail "the box ends at $cornerx $cornery, not where it began"
passed=$((passed + 1))
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "$passed passed, 0 failed"
