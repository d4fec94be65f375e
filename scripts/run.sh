#!/usr/bin/env bash
# Installs the dependencies, builds the programs and runs the console on the
# example command file; with --desktop, or on a display without arguments,
# starts the desktop program instead (on the example box design when no
# design is named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
# The installation's folders, unless the environment names others.
export GUIROOTDIR="${GUIROOTDIR:-$PWD/data}"
export INTSEARCH="${INTSEARCH:-$PWD/data/start}"
if [ "${1:-}" = "--desktop" ] || { [ $# -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }; then
  [ "${1:-}" = "--desktop" ] && shift
  cmake --build --preset release --target quorbyx korvid
  if [ $# -eq 0 ]; then
    mkdir -p build/release/examples
    ./build/release/korvid/korvid --save build/release/examples/BOX.QRD examples/box.cmd >/dev/null
    set -- "$PWD/build/release/examples/BOX.QRD"
  fi
  echo "quorbyx $*"
  exec ./build/release/app/quorbyx "$@"
fi
cmake --build --preset release --target korvid
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(examples/first-steps.cmd)
echo "korvid ${files[*]}"
if ./build/release/korvid/korvid "${files[@]}"; then
  echo "every statement succeeded"
else
  status=$?
  echo "korvid ended with status $status"
  exit $status
fi
