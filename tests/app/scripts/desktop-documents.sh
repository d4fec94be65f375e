#!/usr/bin/env bash
# The program on a virtual display opens the design named on its command
# line in the folder it starts in, shows it in its title and holds its
# lock; killed, it leaves a stale lock, and the next start opens the design
# without the file-in-use dialog.
# Usage: desktop-documents.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER
set -u
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
if ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null || ! command -v flock >/dev/null; then
  # On CI everything is installed: a missing server is a broken set-up.
  [ "${CI:-}" = true ] && { echo "Xvfb, xwininfo or flock missing"; exit 1; }
  echo "Xvfb, xwininfo or flock missing: skipped"
  exit 77
fi
deadline=${QB_DESKTOP_DEADLINE:-60}
work=$(mktemp -d)
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for f in "$work/run.log" "$work/xvfb.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}
waitfor() {
  local until=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.1
  done
}
mkdir -p "$work/D"
"$korvid" --save "$work/D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "korvid cannot make the design"

# Two X servers started at the same moment (these tests run side by side)
# can claim the same free display, and one of them then cannot listen on it:
# the starts take turns until the server answers.
if command -v flock >/dev/null; then
  exec {startlock}>"${TMPDIR:-/tmp}/quorbyx-xvfb-start.lock"
  flock -x "$startlock"
fi
exec {displayfd}>"$work/display"
# The server must not hold the start lock: it would keep every other start
# waiting for as long as it runs.
( [ -z "${startlock:-}" ] || exec {startlock}>&-; exec Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp -noreset ) >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec {displayfd}>&-
hasdisplay() { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; }
waitfor "$deadline" hasdisplay
[ -s "$work/display" ] || fail "the X server did not start"
display=:$(head -n1 "$work/display" | tr -dc 0-9)
serverup() { xwininfo -display "$display" -root >/dev/null 2>&1; }
waitfor "$deadline" serverup || fail "the X server on $display does not answer"
[ -n "${startlock:-}" ] && exec {startlock}>&-

export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work GUIROOTDIR=$data INTSEARCH=$data/start
export QUORBYX_REGISTRY_DIR=$work/registry HOME=$work
chmod 700 "$work"
expected="Ruxo Quorbyx - BOX - qrd $work/D/"
titled() { xwininfo -display "$display" -root -children 2>/dev/null | grep -qF "\"$expected\""; }
dialog() { xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"使用警告中的文件"'; }
start() {
  (cd "$work/D" && exec "$program" nosplash BOX.QRD) >"$work/run.log" 2>&1 &
  pid=$!
  up() { ! kill -0 "$pid" 2>/dev/null || titled || dialog; }
  waitfor "$deadline" up
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
}

# The window is titled a moment before the lock is taken.
locked() { [ "$(sed -n 1p "$work/D/BOX.QRD.alck" 2>/dev/null)" = "PlenorCAD Lock File" ]; }
held() { locked && ! flock -n -x "$work/D/BOX.QRD.alck" true; }
start
titled || fail "no window titled '$expected'"
waitfor "$deadline" locked || fail "no lock file beside the design"
waitfor "$deadline" held || fail "the lock is not held"
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=
[ -f "$work/D/BOX.QRD.alck" ] || fail "the killed program's lock file is gone"
flock -n -x "$work/D/BOX.QRD.alck" true || fail "the stale lock is still held"
rm -f "$work"/quorbyx-*.sock
start
dialog && fail "the file-in-use dialog is shown for a stale lock"
titled || fail "the second start shows no window titled '$expected'"
echo "1 passed, 0 failed"
