# Sourced by the desktop journeys: a virtual X display of their own and the
# program's environment on it, as a Chinese user on a fresh account has it.
# The journey calls `scratch` (its folder `work` and `deadline` in seconds)
# and defines `fail` (message, exit 1; most through `failwith`) and `shot`
# before it calls the others.

# The X tools a journey drives the program with. A CI machine is set up
# with all of them, so there a missing one fails the journey; elsewhere it
# is skipped (status 77).
needtools() {
  local tool missing=
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing="$missing $tool"
  done
  [ -z "$missing" ] && return
  if [ "${CI:-}" = true ]; then
    echo "missing:$missing (scripts/install-deps.sh installs them)"
    exit 1
  fi
  echo "missing:$missing: skipped"
  exit 77
}

# Sets `deadline` and `work` (a fresh scratch folder); however the journey
# ends, the program (`pid`) and the X server (`xvfb`) are stopped and the
# folder goes, so no run leaves a display or a process behind.
scratch() {
  deadline=${QB_DESKTOP_DEADLINE:-60}
  work=$(mktemp -d)
  trap cleanup EXIT
}
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}

# The screen as NAME.png in the output folder, for the one who reads the
# log; nothing (status 1) when the journey was given no output folder.
keepscreen() {
  [ -n "${output:-}" ] && mkdir -p "$output" &&
    import -display "$display" -window root "$output/$1.png" 2>/dev/null
}

# A journey's `fail`: the message, a picture of the screen (its `shot`
# failure) and the logs given after the message that have anything in them,
# so a failed run on CI can be read without running it again.
failwith() {
  local f
  echo "$1"
  shift
  shot failure
  for f in "$@"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}

# Polls a test until it holds or the seconds run out (status 1).
waitfor() {
  local until=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.1
  done
}

# Starts Xvfb on a free display: sets `display` and `xvfb` (its pid, for
# the journey's clean-up). QB_DESKTOP_SCREEN gives another screen, such as
# 1024x768x24 for a small monitor.
startxserver() {
  # Two X servers started at the same moment can claim the same free
  # display: the starts take turns until the server answers.
  exec {startlock}>"${TMPDIR:-/tmp}/quorbyx-xvfb-start.lock"
  flock -x "$startlock"
  exec {displayfd}>"$work/display"
  # The server must not hold the start lock: it would keep every other start
  # waiting for as long as it runs.
  ( [ -z "${startlock:-}" ] || exec {startlock}>&-; exec Xvfb -displayfd "$displayfd" -screen 0 "${QB_DESKTOP_SCREEN:-1280x1024x24}" -nolisten tcp -noreset ) >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec {displayfd}>&-
  hasdisplay() { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; }
  waitfor "$deadline" hasdisplay
  [ -s "$work/display" ] || fail "the X server did not start"
  display=:$(head -n1 "$work/display" | tr -dc 0-9)
  serverup() { xwininfo -display "$display" -root >/dev/null 2>&1; }
  waitfor "$deadline" serverup || fail "the X server on $display does not answer"
  exec {startlock}>&-
}

# The program's environment on that display: the installation in DATA, the
# settings in the scratch folder.
desktopenv() {
  export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work GUIROOTDIR=$1 INTSEARCH=$1/start
  export QUORBYX_REGISTRY_DIR=$work/registry HOME=$work
  # The program as a Chinese user runs it, where the machine has the locale.
  if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
    export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  elif [ "${CI:-}" = true ]; then
    fail "the zh_CN.UTF-8 locale is missing (scripts/install-deps.sh makes it)"
  fi
}

# A click of the first button at that place on the screen, with time for
# the pointer's move to be seen before the click and for the click to be
# handled after it.
clickat() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.4
}
# A menu path of the window main by its mnemonics: Alt with the first, the
# others alone. There is no window manager: the focus is set first.
menu() {
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  xdotool key "alt+$1"
  shift
  for k in "$@"; do
    sleep 0.4
    xdotool key "$k"
  done
  sleep 0.5
}
