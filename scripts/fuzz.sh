#!/usr/bin/env bash
# Runs the libFuzzer targets longer than the test run does, and keeps what
# they find.
# Usage: scripts/fuzz.sh [TARGET] [SECONDS]
#   TARGET   one target (e.g. dxfread_fuzz), or "all" (the default)
#   SECONDS  how long each target runs (default 600)
# The targets run side by side, as many at a time as there are cores, each
# from its seed corpus (tests/fuzz/corpus/<target> and the files named in
# tests/fuzz/<target>.seeds). Afterwards the inputs that reach code the
# corpus does not are merged into tests/fuzz/corpus/<target> (libFuzzer's
# -merge=1, which keeps only inputs that add coverage), and every crash,
# leak or time-out is reported with the input that caused it, kept under
# build/fuzz/findings/<target>/. Exit status 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-600}
# FUZZ_JOBS runs fewer side by side on a machine that is busy otherwise.
jobs=${FUZZ_JOBS:-$(nproc)}
# The font library keeps caches for the life of the process; the test run
# forgives them the same way.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cmake --preset fuzz >/dev/null
targets=()
for src in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  if [ "$which" = all ] || [ "$which" = "$name" ]; then targets+=("$name"); fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target named $which (tests/fuzz/*_fuzz.cpp)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
found=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  cmake --build --preset fuzz -j "$jobs" --target "${batch[@]}"
  pids=()
  for name in "${batch[@]}"; do
    f=build/fuzz/tests/fuzz/$name
    corpus=tests/fuzz/corpus/$name
    mkdir -p "$corpus" "$work/$name.new" "$work/$name.seeds" "$work/$name.registry" "$findings/$name"
    if [ -f "tests/fuzz/$name.seeds" ]; then
      while read -r s; do cp "$s" "$work/$name.seeds/"; done < "tests/fuzz/$name.seeds"
    fi
    maxlen=4096
    longest=$(find "$corpus" "$work/$name.seeds" -type f -printf '%s\n' | sort -n | tail -1)
    [ -n "$longest" ] && [ "$longest" -gt "$maxlen" ] && maxlen=$longest
    echo "$maxlen" > "$work/$name.maxlen"
    # New inputs go to a scratch folder first: only those that add coverage
    # reach the committed corpus, at the merge below.
    QUORBYX_REGISTRY_DIR="$work/$name.registry" "$f" -max_total_time="$seconds" -max_len="$maxlen" \
      -artifact_prefix="$findings/$name/" -print_final_stats=1 \
      "$work/$name.new" "$corpus" "$work/$name.seeds" > "$work/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
      echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" || tail -1 "$work/$name.log")"
    else
      found=1
      echo "$name FOUND SOMETHING:"
      grep -E '^==[0-9]+==|SUMMARY|Test unit written to|ERROR' "$work/$name.log" | head -20 || true
      cp "$work/$name.log" "$findings/$name/log.txt"
    fi
    before=$(find "tests/fuzz/corpus/$name" -type f | wc -l)
    QUORBYX_REGISTRY_DIR="$work/$name.registry" build/fuzz/tests/fuzz/$name -merge=1 \
      -max_len="$(cat "$work/$name.maxlen")" "tests/fuzz/corpus/$name" "$work/$name.new" > "$work/$name.merge.log" 2>&1 ||
      { echo "$name: the merge failed"; tail -5 "$work/$name.merge.log"; found=1; }
    after=$(find "tests/fuzz/corpus/$name" -type f | wc -l)
    echo "$name: corpus $before -> $after inputs"
  done
done
exit "$found"
