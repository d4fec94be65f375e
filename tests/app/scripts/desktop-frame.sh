#!/usr/bin/env bash
# The main frame on a virtual display, driven from the keyboard as a
# designer would: the carton opens with its bars in sight (a picture of the
# screen goes to the output folder), a second design handed over by a later
# start opens beside it, Alt+F then X ends the program with status 0. The
# next start without a design lists both in its File menu, newest first,
# and Alt+F then 2 opens the older one.
# Usage: desktop-frame.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER OUTPUT-FOLDER
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4") out=$5
missing=
for tool in Xvfb xwininfo xdotool flock; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
deadline=${QB_DESKTOP_DEADLINE:-60}
work=$(mktemp -d)
mkdir -p "$out"
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for f in "$work/run.log" "$work/second.log" "$work/xvfb.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}
mkdir -p "$work/D"
# The carton's command file also plots, into the folder korvid runs in.
(cd "$work/D" && "$korvid" --save CARTON.QRD "$source/examples/carton.cmd") >/dev/null || fail "korvid cannot make the carton"
(cd "$work/D" && "$korvid" --save BOX.QRD "$source/examples/box.cmd") >/dev/null || fail "korvid cannot make the box"

startxserver

desktopenv "$data"
chmod 700 "$work"
title() { echo "Ruxo Quorbyx - $1 - qrd $work/D/"; }
titled() { xwininfo -display "$display" -root -children 2>/dev/null | grep -qF "\"$1\""; }
frameid() { xdotool search --name '^Ruxo Quorbyx' 2>/dev/null | head -n1; }
# A picture of the screen when the tools for one are there.
picture() {
  if command -v import >/dev/null; then
    import -display "$display" -window root "$out/$1" 2>/dev/null
  elif command -v xwd >/dev/null; then
    xwd -display "$display" -root -silent -out "$out/${1%.png}.xwd" 2>/dev/null
  fi
}
start() {
  (cd "$work/D" && exec "$program" nosplash "$@") >"$work/run.log" 2>&1 &
  pid=$!
}
# Keys as typed: the frame's window gets the focus first (there is no
# window manager to give it).
keys() {
  local id
  id=$(frameid)
  [ -n "$id" ] || fail "no frame window to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.5
  done
}
# The program ends by itself with status 0.
ended() { ! kill -0 "$pid" 2>/dev/null; }
endswithzero() {
  waitfor "$deadline" ended || fail "$1: the program is still running"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status"
}

start CARTON.QRD
up() { ended || titled "$(title CARTON)"; }
waitfor "$deadline" up
ended && fail "the program ended at start-up"
# The bars are laid out once the window shows; the picture is taken after.
sleep 2
picture frame-carton.png
# A later start hands the box over and ends.
(cd "$work/D" && exec "$program" nosplash BOX.QRD) >"$work/second.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "the later start ended with status $status"
waitfor "$deadline" titled "$(title BOX)" || fail "the box handed over did not open"
keys alt+f x
endswithzero "Alt+F X with two designs open"
[ -e "$work/D/CARTON.QRD.alck" ] && fail "the carton's lock is left behind"
[ -e "$work/D/BOX.QRD.alck" ] && fail "the box's lock is left behind"

# Without a design: the File menu lists both, and its second entry (the
# carton, opened first) opens it.
start
waitfor "$deadline" titled "Ruxo Quorbyx" || fail "no empty frame"
sleep 1
keys alt+f
picture frame-recent.png
keys 2
waitfor "$deadline" titled "$(title CARTON)" || fail "the second recent file did not open the carton"
titled "$(title BOX)" && fail "the box opened too"
keys alt+f x
endswithzero "Alt+F X with the carton open"
echo "1 passed, 0 failed"
