#!/usr/bin/env bash
# The program on a real X display: one top-level window titled
# "Ruxo Quorbyx"; a second start ends by itself with status 0 while the
# first runs on. Usage: desktop-instances.sh PROGRAM DATA-FOLDER OUTPUT-FOLDER
set -u
program=$1 data=$2 out=$3
if ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "Xvfb or xwininfo missing: skipped"
  exit 77
fi
work=$(mktemp -d)
mkdir -p "$out"
cleanup() {
  [ -n "${first:-}" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A display number nobody uses.
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work GUIROOTDIR=$data INTSEARCH=$data/start
export QUORBYX_REGISTRY_DIR=$work/registry HOME=$work
"$program" >"$work/first.log" 2>&1 &
first=$!
titled=0
for _ in $(seq 300); do
  titled=$(xwininfo -display "$display" -root -children 2>/dev/null | grep -c '"Ruxo Quorbyx"')
  [ "$titled" -ge 1 ] && break
  sleep 0.1
done
if [ "$titled" -ne 1 ]; then
  echo "expected one window titled Ruxo Quorbyx, found $titled"
  xwininfo -display "$display" -root -children 2>&1 | head -20
  cat "$work/first.log" "$work/xvfb.log"
  exit 1
fi
timeout 20 "$program" "$work/B.QRD"
status=$?
if [ $status -ne 0 ]; then echo "the second start ended with $status"; exit 1; fi
if ! kill -0 "$first" 2>/dev/null; then echo "the first instance ended"; cat "$work/first.log"; exit 1; fi
titled=$(xwininfo -display "$display" -root -children 2>/dev/null | grep -c '"Ruxo Quorbyx"')
if [ "$titled" -ne 1 ]; then echo "after the second start $titled windows are titled Ruxo Quorbyx"; exit 1; fi
echo "1 passed, 0 failed"
