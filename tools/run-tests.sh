#!/bin/bash
# Runs every test: the native ones, then the Windows ones under Wine (those that open
# windows on a virtual display). Ends with one line "N passed, M failed" and a non-zero
# exit code when anything failed.
set -u
cd "$(dirname "$0")/.."
source tools/wine-session.sh

failed_runs=0
run_ctest() { # [command that runs ctest...] -- <build dir> [ctest arguments...]
  local runner=()
  while [[ $1 != -- ]]; do runner+=("$1"); shift; done
  shift
  local dir=$1
  shift
  "${runner[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=ignore "$@" ||
    failed_runs=1
}

rm -rf build/native/test-results build/win64/test-results
mkdir -p build/native/test-results build/win64/test-results

echo "== native tests"
run_ctest -- build/native

echo "== Windows tests under Wine"
wine_session_start
run_ctest env -u DISPLAY -- build/win64 -LE display
run_ctest with_virtual_display -- build/win64 -L display
wine_session_stop

tools/test-summary.sh build/native build/win64
summary=$?
((failed_runs == 0 && summary == 0))
