#!/usr/bin/env bash
# Installs the dependencies, builds the programs and runs the console on the
# example command file; with --desktop, starts the desktop program instead
# (it needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
# The installation's folders, unless the environment names others.
export GUIROOTDIR="${GUIROOTDIR:-$PWD/data}"
export INTSEARCH="${INTSEARCH:-$PWD/data/start}"
if [ "${1:-}" = "--desktop" ]; then
  shift
  cmake --build --preset release --target quorbyx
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
