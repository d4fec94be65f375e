#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb on a free display
# number, found safely when several runs start together), with Qt on that
# display, and stops the server afterwards. The command's exit status is
# this script's.
# Usage: under-xvfb.sh COMMAND [ARGUMENT ...]
set -u
missing=()
for p in Xvfb xwininfo flock; do command -v "$p" >/dev/null || missing+=("$p"); done
if ((${#missing[@]})); then
  echo "missing: ${missing[*]} (xvfb, x11-utils, util-linux)"
  # On CI everything is installed: a missing server is a broken set-up.
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Two servers started at the same moment can claim the same free display:
# the starts take turns until the server answers.
exec {startlock}>"${TMPDIR:-/tmp}/quorbyx-xvfb-start.lock"
flock -x "$startlock"
exec {displayfd}>"$work/display"
# The server must not hold the start lock: it would keep every other start
# waiting for as long as it runs.
( [ -z "${startlock:-}" ] || exec {startlock}>&-; exec Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp -noreset ) >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec {displayfd}>&-
until=$((SECONDS + 60))
while ! [ -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && [ $SECONDS -lt $until ]; do sleep 0.1; done
if ! [ -s "$work/display" ]; then
  echo "the X server did not start"
  cat "$work/xvfb.log"
  exit 1
fi
display=:$(head -n1 "$work/display" | tr -dc 0-9)
while ! xwininfo -display "$display" -root >/dev/null 2>&1; do
  if [ $SECONDS -ge $until ]; then
    echo "the X server on $display does not answer"
    exit 1
  fi
  sleep 0.1
done
exec {startlock}>&-
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
