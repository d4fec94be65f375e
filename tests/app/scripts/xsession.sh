# Sourced by the desktop journeys: a virtual X display of their own and the
# program's environment on it, as a Chinese user on a fresh account has it.
# The journey defines `fail` (message, exit 1) and sets `work` (its scratch
# folder) and `deadline` (seconds) before it calls these.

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
