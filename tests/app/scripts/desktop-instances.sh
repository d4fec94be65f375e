#!/usr/bin/env bash
# The program on a real X display: one top-level window titled
# "Ruxo Quorbyx"; a second start ends by itself with status 0 while the
# first runs on. Usage: desktop-instances.sh PROGRAM DATA-FOLDER OUTPUT-FOLDER
#
# A busy machine may run several copies of this at once and start programs
# slowly: the X server picks its own free display (no two runs can share
# one), and every wait is on a condition with a generous deadline.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$1 data=$2 out=$3
if ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null || ! command -v flock >/dev/null; then
  # On CI everything is installed: a missing server is a broken set-up.
  [ "${CI:-}" = true ] && { echo "Xvfb, xwininfo or flock missing"; exit 1; }
  echo "Xvfb, xwininfo or flock missing: skipped"
  exit 77
fi
deadline=${QB_DESKTOP_DEADLINE:-60}
work=$(mktemp -d)
mkdir -p "$out"
cleanup() {
  [ -n "${first:-}" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for f in "$work/first.log" "$work/second.log" "$work/xvfb.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}

startxserver

desktopenv "$data"
chmod 700 "$work"
"$program" >"$work/first.log" 2>&1 &
first=$!
titled() { xwininfo -display "$display" -root -children 2>/dev/null | grep -c '"Ruxo Quorbyx"'; }
# The first instance is up once it listens for later starts and its frame
# is on the display.
firstup() {
  kill -0 "$first" 2>/dev/null || return 0
  compgen -G "$work/quorbyx-*.sock" >/dev/null && [ "$(titled)" -ge 1 ]
}
waitfor "$deadline" firstup
kill -0 "$first" 2>/dev/null || fail "the first instance ended at start-up"
compgen -G "$work/quorbyx-*.sock" >/dev/null || fail "the first instance does not listen for later starts"
n=$(titled)
if [ "$n" -ne 1 ]; then
  xwininfo -display "$display" -root -children 2>&1 | head -20
  fail "expected one window titled Ruxo Quorbyx, found $n"
fi

timeout "$deadline" "$program" "$work/B.QRD" >"$work/second.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "the second start ended with $status"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"
n=$(titled)
[ "$n" -eq 1 ] || fail "after the second start $n windows are titled Ruxo Quorbyx"
echo "1 passed, 0 failed"
