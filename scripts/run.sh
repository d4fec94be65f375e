#!/usr/bin/env bash
# Installs the dependencies, builds the programs and runs the console on the
# example carton (examples/carton.cmd: a folding carton drawn, measured, saved
# and plotted into build/release/examples), or on the command files named;
# with --desktop, or on a display without arguments, starts the desktop
# program instead (on the example carton design when no design is named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
# The installation's folders, unless the environment names others.
export GUIROOTDIR="${GUIROOTDIR:-$PWD/data}"
root="$PWD"
korvid="$root/build/release/korvid/korvid"
examples="$root/build/release/examples"
# The carton example writes its design and plots into the working folder.
carton() { mkdir -p "$examples" && (cd "$examples" && "$korvid" --save CARTON.QRD "$root/examples/carton.cmd"); }
if [ "${1:-}" = "--desktop" ] || { [ $# -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }; then
  [ "${1:-}" = "--desktop" ] && shift
  cmake --build --preset release --target quorbyx korvid
  if [ $# -eq 0 ]; then
    carton >/dev/null
    set -- "$examples/CARTON.QRD"
  fi
  echo "quorbyx $*"
  exec ./build/release/app/quorbyx "$@"
fi
cmake --build --preset release --target korvid
status=0
if [ $# -eq 0 ]; then
  echo "korvid --save CARTON.QRD examples/carton.cmd (in build/release/examples)"
  carton || status=$?
else
  echo "korvid $*"
  "$korvid" "$@" || status=$?
fi
if [ $status -ne 0 ]; then
  echo "korvid ended with status $status"
  exit $status
fi
echo "every statement succeeded"
if [ $# -eq 0 ]; then
  echo "design: build/release/examples/CARTON.QRD"
  echo "plots:  build/release/examples/CARTON.PNG, build/release/examples/CARTON.EPS"
fi
