#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs the console on the example command file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target korvid
./build/release/korvid/korvid "${@:-examples/first-steps.cmd}"
