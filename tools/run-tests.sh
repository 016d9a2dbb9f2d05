#!/bin/bash
# Runs every test: the native ones, the native ones again built with the sanitizers,
# then the Windows ones under Wine on a virtual display (some open windows). Ends with
# one line "N passed, M failed" and a non-zero exit code when anything failed.
set -u
cd "$(dirname "$0")/.."
source tools/wine-session.sh

failed_runs=0
run_ctest() { # <build dir>
  rm -f "$1/Testing/Temporary/LastTestsFailed.log"  # ctest keeps it after a clean run
  ctest --test-dir "$1" --output-on-failure --no-tests=ignore || failed_runs=1
}

rm -rf build/native/test-results build/sanitize/test-results build/win64/test-results
mkdir -p build/native/test-results build/sanitize/test-results build/win64/test-results

echo "== native tests"
run_ctest build/native

echo "== native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
run_ctest build/sanitize

echo "== Windows tests under Wine"
virtual_display_start
wine_session_start
wine_windows_unmanaged
run_ctest build/win64
wine_windows_managed
wine_session_stop
virtual_display_stop

tools/test-summary.sh build/native build/sanitize build/win64
summary=$?
((failed_runs == 0 && summary == 0))
