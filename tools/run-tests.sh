#!/bin/bash
# Runs every test: the format check, the check of the program's imports, the native
# tests, the native tests again built with ASan and UBSan and once more with
# ThreadSanitizer, then the Windows ones under Wine on a virtual display (some open
# windows). Ends with one line "N passed, M failed" and a
# non-zero exit code when anything failed.
set -u
cd "$(dirname "$0")/.."
source tools/wine-session.sh

failed_runs=0
run_ctest() { # <build dir>
  rm -f "$1/Testing/Temporary/LastTestsFailed.log"  # ctest keeps it after a clean run
  ctest --test-dir "$1" --output-on-failure --no-tests=ignore || failed_runs=1
}

builds=(build/native build/sanitize build/tsan build/win64)
for build in "${builds[@]}"; do
  rm -rf "$build/test-results"
  mkdir -p "$build/test-results"
done

echo "== format"
check_failures=()
tools/format-sources.sh check ||
  check_failures+=(--failure "format: make format-check lists the files")

# The program may import only what Windows 7 has; make dist checks the same.
echo "== imports"
tools/check-imports.sh build/win64/TxtDedup.exe ||
  check_failures+=(--failure "imports: TxtDedup.exe imports what tools/windows7-imports.txt lacks")

echo "== native tests"
run_ctest build/native

echo "== native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
run_ctest build/sanitize

echo "== native tests with ThreadSanitizer"
run_ctest build/tsan

echo "== Windows tests under Wine"
virtual_display_start
wine_session_start
wine_windows_unmanaged
run_ctest build/win64
wine_windows_managed
wine_session_stop
virtual_display_stop

tools/test-summary.sh "${check_failures[@]}" "${builds[@]}"
summary=$?
((failed_runs == 0 && summary == 0))
