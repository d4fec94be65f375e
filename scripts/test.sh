#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test: the normal
# build, then the core tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# No warning comes back: the release and sanitizer builds stop at the first.
cmake --preset release -DQB_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release
# On CI the clone is thrown away afterwards: each build tree goes once its
# tests have run, so no two of the three builds sit on the disk together.
if [ "${CI:-}" = true ]; then rm -rf build/release; fi
cmake --preset asan -DQB_WERROR=ON >/dev/null
cmake --build --preset asan -j "$jobs" --target core_tests platform_base_tests korvid_tests plot_tests mfg_tests 3d_tests iface_tests platform_qt_tests app_tests ui_tests tools_tests 3d_frontend_tests
# The font configuration library keeps its caches to the end of the process.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The GCC 12 runtime's dynamic-TLS interceptor can take a heap block of the
# GL driver's threads for an old-glibc TLS header and read wild words from
# it, so the leak check at exit crashes ("Tracer caught signal 11") at
# random, though the tests passed. Without the interceptor the check is sound.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
ctest --preset asan
# The desktop layer and program too (the asan preset itself keeps to the core tests).
ctest --test-dir build/asan -R '^(platform_qt_tests|app_tests|ui_tests|tools_tests|3d_frontend_tests)$' --output-on-failure -j 5
if [ "${CI:-}" = true ]; then rm -rf build/asan; fi
# libFuzzer targets: built with clang, each run briefly, starting from its
# seed corpus in tests/fuzz/corpus/<target> when it has one (new inputs go
# to a scratch folder; inputs as long as the longest seed are allowed).
cmake --preset fuzz >/dev/null
# Each target links most of the core with its instrumentation (about 300 MB):
# they are linked and run a batch at a time, side by side within a batch (each
# with its own folders, so a batch takes about as long as one target), and on
# CI a batch's programs go once they have run.
targets=()
for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fuzzdir=$(mktemp -d)
failed=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  cmake --build --preset fuzz -j "$jobs" --target "${batch[@]}"
  pids=()
  for name in "${batch[@]}"; do
    f=build/fuzz/tests/fuzz/$name
    mkdir -p "$fuzzdir/$name" "$fuzzdir/$name.registry"
    # A target may name seed files (one path a line) in tests/fuzz/<name>.seeds.
    if [ -f "tests/fuzz/$name.seeds" ]; then
      while read -r s; do cp "$s" "$fuzzdir/$name/"; done < "tests/fuzz/$name.seeds"
    fi
    seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    maxlen=4096
    longest=$(find "$fuzzdir/$name" "${seeds[@]}" -type f -printf '%s\n' | sort -n | tail -1)
    [ -n "$longest" ] && [ "$longest" -gt "$maxlen" ] && maxlen=$longest
    QUORBYX_REGISTRY_DIR="$fuzzdir/$name.registry" "$f" -max_total_time=15 -max_len="$maxlen" \
      "$fuzzdir/$name" "${seeds[@]}" > "$fuzzdir/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
      echo "$name: $(tail -1 "$fuzzdir/$name.log")"
    else
      echo "$name FAILED:"
      tail -60 "$fuzzdir/$name.log"
      failed=1
    fi
    if [ "${CI:-}" = true ]; then rm -f "build/fuzz/tests/fuzz/$name"; fi
  done
done
rm -rf "$fuzzdir"
exit "$failed"
