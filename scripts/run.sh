#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs the console on the example command file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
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
