#!/usr/bin/env bash
# A new user's first start on a virtual display: the installation's folder
# and an empty settings folder. The keys of the installed default profile
# work in the design window with real key presses: Ctrl+S saves the carton
# (the file is written afresh), Ctrl+O, a command of the application,
# brings up the file dialog.
# Usage: desktop-keys.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
missing=
for tool in Xvfb xwininfo xdotool flock; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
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
mkdir -p "$work/D" "$work/cfg"
(cd "$work/D" && "$korvid" --save CARTON.QRD "$source/examples/carton.cmd" >/dev/null) || fail "korvid cannot make the carton"

startxserver

desktopenv "$data"
# No registry folder of the tests: the system settings are the
# installation's, the user's are new.
unset QUORBYX_REGISTRY_DIR LC_ALL
export XDG_CONFIG_HOME=$work/cfg LANG=C.UTF-8
chmod 700 "$work"
title="Ruxo Quorbyx - CARTON - qrd $work/D/"
window() { xwininfo -display "$display" -root -children 2>/dev/null | grep -qF "\"$1\""; }
(cd "$work/D" && exec "$program" nosplash CARTON.QRD) >"$work/run.log" 2>&1 &
pid=$!
up() { ! kill -0 "$pid" 2>/dev/null || window "$title"; }
waitfor "$deadline" up
kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
window "$title" || fail "no window titled '$title'"
locked() { [ -s "$work/D/CARTON.QRD.alck" ]; }
waitfor "$deadline" locked || fail "the design was not opened"

# The frame is mapped a moment after it is titled, and on a loaded
# machine the design window is laid out later still: a click before that
# lands on nothing.
main=$(xdotool search --name "^Ruxo Quorbyx - CARTON" 2>/dev/null | head -n1)
[ -n "$main" ] || fail "no window titled '$title' to click in"
mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the main window is not shown"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "${WIDTH:-0}" -gt 400 ] && [ "${HEIGHT:-0}" -gt 300 ] || fail "the main window is ${WIDTH:-?} by ${HEIGHT:-?}"
# There is no window manager: the keys go where the focus is set. A click
# in the middle of the frame, on the design window, gives it the keys; a
# key pressed while the program is still busy starting waits for it.
before=$(stat -c %i "$work/D/CARTON.QRD")
saved() { [ "$(stat -c %i "$work/D/CARTON.QRD" 2>/dev/null)" != "$before" ]; }
for try in 1 2 3 4; do
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 1
  xdotool key ctrl+s
  waitfor 20 saved && break
  echo "try $try: Ctrl+S did not save yet"
done
saved || fail "Ctrl+S did not save the design"

xdotool key ctrl+o
opendialog() { window "打开"; }
waitfor "$deadline" opendialog || fail "Ctrl+O did not bring up the file dialog"
# The keys were given to the frame; the dialog takes them once it has the
# focus, which on a loaded machine it may get after it is shown.
closed() { ! window "打开"; }
for try in 1 2 3; do
  dialog=$(xdotool search --name "^打开\$" 2>/dev/null | head -n1)
  [ -n "$dialog" ] && { xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"; }
  xdotool key Escape
  waitfor 15 closed && break
done
closed || fail "the file dialog did not close on Esc"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "keys work in the design window"
exit 0
