#!/usr/bin/env bash
# The drawing tools driven through X input on a virtual display, as a user
# drives them: a tool from the menu, a start click on the paper, values
# typed into the floating boxes with Tab between them and Enter. The saved
# design, read back by the console program, holds what the values say: a
# line of length 50 at 30 degrees from the click at the view's centre, a
# 20 by 8 rectangle, a circle of radius 15 about its click and the radius
# dimension of that circle.
# Usage: desktop-typed-values.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock
scratch
shot() {
  # The screen at a failure, for the one who reads the log.
  [ -n "$output" ] && command -v xwd >/dev/null && mkdir -p "$output" &&
    xwd -display "$display" -root -silent >"$output/typed-values-$1.xwd" 2>/dev/null
}
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/listing.txt"; }
mkdir -p "$work/D"
"$korvid" --save "$work/D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "korvid cannot make the design"

startxserver

desktopenv "$data"
chmod 700 "$work"
(cd "$work/D" && exec "$program" nosplash BOX.QRD) >"$work/run.log" 2>&1 &
pid=$!
mainwindow() { xdotool search --name "^Ruxo Quorbyx - BOX" 2>/dev/null | head -n1; }
titled() { [ -n "$(mainwindow)" ] || ! kill -0 "$pid" 2>/dev/null; }
waitfor "$deadline" titled
kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
main=$(mainwindow)
# The frame is mapped a moment after it is titled.
mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the main window is not shown"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "${WIDTH:-0}" -gt 400 ] && [ "${HEIGHT:-0}" -gt 300 ] || fail "the main window is ${WIDTH:-?} by ${HEIGHT:-?}"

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
# Esc twice: the tool asks for a new start, then gives way to selection.
leavetool() {
  keys Escape Escape
}
save() {
  local before
  before=$(stat -c %Y.%s "$work/D/BOX.QRD")
  menu f s
  changed() { [ "$(stat -c %Y.%s "$work/D/BOX.QRD")" != "$before" ]; }
  waitfor "$deadline" changed || fail "the design was not saved"
  # The file is renamed into place once written.
  sleep 0.5
}
# A message box of the program's: answered with its default button.
answerbox() {
  box() { xdotool search --name '^Ruxo Quorbyx$' 2>/dev/null | head -n1; }
  local w
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    w=$(box)
    [ -n "$w" ] && break
    sleep 0.2
  done
  [ -z "$w" ] && return 0
  xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
  xdotool key Return
  sleep 0.5
}
readback() {
  "$korvid" --open "$work/D/BOX.QRD" "$1" >"$work/listing.txt" 2>&1 || fail "korvid cannot read the saved design back"
}
value() { sed -n "s/^$1 //p" "$work/listing.txt" | head -n1; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

cx=$((WIDTH / 2)) cy=$((HEIGHT / 2))
# The line: the start at the view's centre, angle, Tab, length, Enter.
menu t g l
clickat "$cx" "$cy"
keys 30 Tab 50 Return
shot line
leavetool
# The rectangle and the circle, each from a click on empty paper.
rx=$((WIDTH / 4)) ry=$((HEIGHT * 5 / 8))
menu t g r
clickat "$rx" "$ry"
keys 20 Tab 8 Return
shot rectangle
leavetool
ox=$((WIDTH * 2 / 5)) oy=$((HEIGHT * 2 / 5))
menu t g d
clickat "$ox" "$oy"
keys 15 Return
shot circle
leavetool
save

cat >"$work/shapes.cmd" <<'EOF'
OLD U1
SET X0 = XORD(START(1))
SET Y0 = YORD(START(1))
PRINT 'start ',NUMTEXT(X0,1,3,0),' ',NUMTEXT(Y0,1,3,0)
PRINT 'by ',NUMTEXT(XORD(END(1))-X0,1,3,0),' ',NUMTEXT(YORD(END(1))-Y0,1,3,0)
PRINT 'centre ',NUMTEXT(XORD(CENTER(3)),1,3,0),' ',NUMTEXT(YORD(CENTER(3)),1,3,0)
PRINT 'radius ',NUMTEXT(RADIUS(3),1,3,0)
LIST ALL
EOF
readback "$work/shapes.cmd"
read -r x0 y0 <<<"$(value start)"
read -r dx dy <<<"$(value by)"
read -r ox0 oy0 <<<"$(value centre)"
[ -n "${x0:-}" ] && [ -n "${dx:-}" ] && [ -n "${ox0:-}" ] || fail "no line and circle in the saved design"
# 50 at 30 degrees: (43.301, 25).
near "$dx" 43.301 0.01 && near "$dy" 25 0.01 || fail "the line goes by $dx $dy, not 50 at 30 degrees"
# The line starts where its click was: the two clicks and the two points
# the design holds are one scale apart across and down (the view's middle
# is not the window's, the bars take their share).
awk -v x="$x0" -v y="$y0" 'BEGIN { exit !(x > 0 && x < 100 && y > 0 && y < 50) }' ||
  fail "the line starts at $x0 $y0, outside the design"
awk -v dx=$((cx - ox)) -v dy=$((cy - oy)) -v px="$x0" -v py="$y0" -v qx="$ox0" -v qy="$oy0" 'BEGIN {
  if (px == qx || py == qy) exit 1
  sx = dx / (px - qx); sy = -dy / (py - qy); d = sx / sy - 1
  exit !(d < 0.02 && d > -0.02) }' ||
  fail "the line starts at $x0 $y0 and the circle at $ox0 $oy0: not where their clicks were"
near "$(value radius)" 15 0.001 || fail "the circle's radius is $(value radius), not 15"
# The rectangle is a section of its own: four sides, 20 and 8 long.
# A side's length is the column before its direction's arrow.
sides=$(awk '/^ *Contents of U1:R[0-9]+ /{r=1; next} /^ *Contents of/{r=0}
  r { for (i = 2; i <= NF; i++) if ($i ~ /^[<>^V]$/) print $(i - 1) }' "$work/listing.txt" | sort -n | tr '\n' ' ')
[ "$sides" = "8.00 8.00 20.00 20.00 " ] || fail "the rectangle's sides are '$sides', not 20 and 8"

# The radius dimension: a pick on the circle, then one where its text goes.
# The view's scale from the two clicks whose points the design now holds.
scale=$(awk -v a="$cx" -v b="$ox" -v p="$x0" -v q="$ox0" 'BEGIN { if (p == q) exit 1; printf "%.4f", (a - b) / (p - q) }') ||
  fail "the line and the circle start at the same x"
rim=$(awk -v o="$ox" -v s="$scale" 'BEGIN { printf "%d", o + 15 * s + 0.5 }')
menu t d r
# A design with no dimension layer yet: the tool offers to make one.
answerbox
clickat "$rim" "$oy"
clickat $((rim + 60)) $((oy - 40))
shot radius
leavetool
save
printf 'LIST ALL\n' >"$work/list.cmd"
readback "$work/list.cmd"
grep -Eq 'Rad .* 15\.00 *$' "$work/listing.txt" || fail "no radius dimension of 15 in the saved design"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "4 passed, 0 failed"
