#!/usr/bin/env bash
# The program on a virtual display opens the design named on its command
# line in the folder it starts in, shows it in its title and holds its
# lock; killed, it leaves a stale lock, and the next start opens the design
# without the file-in-use dialog.
# Usage: desktop-documents.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
if ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null || ! command -v flock >/dev/null; then
  # On CI everything is installed: a missing server is a broken set-up.
  [ "${CI:-}" = true ] && { echo "Xvfb, xwininfo or flock missing"; exit 1; }
  echo "Xvfb, xwininfo or flock missing: skipped"
  exit 77
fi
scratch
fail() {
  echo "$1"
  for f in "$work/run.log" "$work/xvfb.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}
mkdir -p "$work/D"
"$korvid" --save "$work/D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "korvid cannot make the design"

startxserver

desktopenv "$data"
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
