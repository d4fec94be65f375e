#!/usr/bin/env bash
# The geometry checks from the Tools menu, as a designer runs them on a
# virtual display: two rectangles drawn across each other leave their
# crossings unsplit; Tools > 几何检查 reports them and asks whether to repair
# them; Yes splits the sides where they cross, and a second run finds
# nothing. The design saved then holds twelve sides; Edit > Undo takes the
# repair back, and saved again it holds the eight sides it was drawn with.
# Usage: desktop-geometry-checks.sh PROGRAM KORVID DATA-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
D=$work/D
shot() { keepscreen "geometry-checks-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/listing.txt"; }
mkdir -p "$D"
startxserver
desktopenv "$data"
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
focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
leavetool() {
  xdotool key Escape
  sleep 0.2
  xdotool key Escape
  sleep 0.4
}
# A message box of the program's over the design window (none: status 1).
box() {
  local w=
  for _ in $(seq 1 50); do
    w=$(named '^Ruxo Quorbyx$')
    [ -n "$w" ] && [ "$w" != "$main" ] && break
    w=
    sleep 0.2
  done
  [ -n "$w" ] || return 1
  boxwin=$w
}
# Answered with its default button: Yes for a question, OK otherwise.
answer() {
  focuson "$boxwin"
  xdotool key Return
  gone() { ! xwininfo -display "$display" -id "$boxwin" 2>/dev/null | grep -q 'IsViewable'; }
  waitfor "$deadline" gone || fail "the geometry checks' message stays after Return"
  sleep 0.5
}

# File > New, a design.
menu f n
kindup() { [ -n "$(named '^新建$')" ] || ended; }
waitfor "$deadline" kindup || fail "File > New does not ask which kind of document"
focuson "$(named '^新建$')"
sleep 0.3
xdotool key Return
designup() { [ -n "$(named '^Ruxo Quorbyx - DESIGN1 - qrd')" ] || ended; }
waitfor "$deadline" designup
main=$(named '^Ruxo Quorbyx - DESIGN1 - qrd')
[ -n "$main" ] || fail "File > New shows no window titled DESIGN1"
waitfor "$deadline" mapped || fail "the new design's window is not shown"
eval "$(xdotool getwindowgeometry --shell "$main")"
sleep 1
x1=$((X + WIDTH * 25 / 100)) y1=$((Y + HEIGHT * 35 / 100))
x2=$((X + WIDTH * 45 / 100)) y2=$((Y + HEIGHT * 55 / 100))
# Two rectangles: the second's corner lies inside the first, so that two
# sides of each cross two of the other.
rectangle() {
  menu t g r
  clickat "$1" "$2"
  clickat "$3" "$(($4 - 30))"
  clickat "$(($3 + 20))" "$4"
  leavetool
}
rectangle "$x1" "$y1" "$x2" "$y2"
rectangle "$((x1 + 60))" "$((y1 + 60))" "$((x2 + 80))" "$((y2 + 60))"
shot drawn

# The check reports the crossings and asks; Yes repairs them.
menu t k
box || fail "Tools > 几何检查 shows no report"
shot report
answer
# A second run finds nothing: a box with one button, which Return closes.
menu t k
box || fail "a second run of the geometry checks shows no report"
shot clean
answer

# The sides saved, counted by the console program.
sides() {
  cat >"$work/read.cmd" <<'CMDS'
OLD U1
LIST ALL
CMDS
  "$korvid" --open "$D/CROSS.QRD" "$work/read.cmd" >"$work/listing.txt" 2>&1 || fail "korvid cannot read the saved design back"
  awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^[<>^V]$/) { n++; break } } END { print n + 0 }' "$work/listing.txt"
}
menu f s
dialogup() { dialog=$(named '^另存为$'); [ -n "$dialog" ]; }
waitfor "$deadline" dialogup || fail "File > Save of the new design shows no dialog"
focuson "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 CROSS
xdotool key Return
title="Ruxo Quorbyx - CROSS - qrd $D/"
titled() { [ -n "$(named "^$title\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved name"
main=$(named "^$title\$")
n=$(sides)
[ "$n" -eq 12 ] || fail "after the repair the design holds $n sides, not the twelve of two rectangles split where they cross"

# Edit > Undo takes the whole repair back in one step.
menu e u
sleep 1
menu f s
sleep 1
saved() { [ "$(sides)" -eq 8 ]; }
waitfor "$deadline" saved || fail "after Edit > Undo the saved design holds $(sides) sides, not the eight drawn"
shot undone
menu t k
box || fail "the geometry checks show no report after Edit > Undo"
shot report-again
