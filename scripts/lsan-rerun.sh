#!/usr/bin/env bash
# Runs a test program of the sanitizer build. LeakSanitizer's own tracer now
# and then crashes while it stops the threads at exit (the GL driver keeps
# worker threads to the end of the process): the tests had passed and no leak
# was looked at. Such a run, and only such a run, is made once more; any
# other failure, or a crash again, stands.
set -uo pipefail
# Listing the tests runs as it is, its streams apart.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ] && grep -q '^Tracer caught signal' "$out" &&
  grep -q 'LeakSanitizer has encountered a fatal error' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "(the leak checker's tracer crashed after the tests passed; running again)"
  "$@"
  rc=$?
fi
exit "$rc"
