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
cmake --build --preset asan -j "$jobs" --target core_tests platform_base_tests korvid_tests platform_qt_tests
ctest --preset asan
# The desktop layer too (the asan preset itself keeps to the core tests).
ctest --test-dir build/asan -R '^platform_qt_tests$' --output-on-failure
# libFuzzer targets: built with clang, each run briefly from an empty corpus.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzzdir=$(mktemp -d)
for f in build/fuzz/tests/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  mkdir -p "$fuzzdir/$(basename "$f")"
  QUORBYX_REGISTRY_DIR="$fuzzdir" "$f" -max_total_time=15 -max_len=4096 "$fuzzdir/$(basename "$f")" 2>&1 | tail -1
done
rm -rf "$fuzzdir"
