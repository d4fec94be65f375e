#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test: the normal
# build, then the core tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target core_tests platform_base_tests
ctest --preset asan
