#!/bin/bash
# The stress cases behind `make stress`: the job at its limits natively and, as a Windows
# build, under Wine, and TxtDedup.exe driven under Wine. Long (several minutes), so not
# part of `make test`. Each case is one GoogleTest test; its figures are printed as
# "[ figure ]" lines and gathered at the end, then one line "N passed, M failed".
# The disk-full case mounts a small tmpfs for the run; where mounting is not allowed it
# is skipped, with a message.
set -u
cd "$(dirname "$0")/.."
source tools/wine-session.sh

stress=$PWD/build/stress
small=$stress/small
results=$stress/results
rm -rf "$results"
mkdir -p "$results" "$small"

cmake --build --preset native --target job_stress_test || exit 1
cmake --build --preset win64 --target job_stress_test program_stress_test || exit 1

mounted=0
if mount -t tmpfs -o size=3m txtdedup-stress "$small" 2>/dev/null; then
  mounted=1
  export TXTDEDUP_SMALL_DISK=$small
else
  echo "Mounting a small file system is not allowed here: the disk-full case is skipped."
fi
cleanup() {
  ((mounted)) && umount "$small"
  # What a case that crashed left behind: its files are large.
  find "$stress" -maxdepth 1 -type f -delete
}
trap cleanup EXIT
export TXTDEDUP_STRESS_DIR=$stress

run() { # <report name> <report path as the test sees it> <command...>
  local name=$1 report=$2
  shift 2
  echo "== $name"
  GTEST_OUTPUT=xml:$report "$@" 2>&1 | tee "$results/$name.log"
}

run native_job_stress "$results/native_job_stress.xml" build/native/tests/stress/job_stress_test

virtual_display_start
wine_session_start
wine_windows_unmanaged
run win64_job_stress "Z:$results/win64_job_stress.xml" wine build/win64/tests/stress/job_stress_test.exe
run win64_program_stress "Z:$results/win64_program_stress.xml" \
  wine build/win64/tests/stress/program_stress_test.exe
wine_windows_managed
wine_session_stop
virtual_display_stop

echo "== figures"
for log in "$results"/*.log; do
  sed -n "s/^\[ figure   \] /$(basename "$log" .log): /p" "$log"
done

passed=0 failed=0 skipped=0
for name in native_job_stress win64_job_stress win64_program_stress; do
  report=$results/$name.xml
  if [[ ! -s $report ]]; then
    echo "no report from $name" >&2
    failed=$((failed + 1))
    continue
  fi
  while read -r testcase; do
    if grep -q '<failure' <<<"$testcase"; then
      failed=$((failed + 1))
    elif grep -q 'result="skipped"' <<<"$testcase"; then
      skipped=$((skipped + 1))
    else
      passed=$((passed + 1))
    fi
  done < <(tr -d '\n' <"$report" | sed 's/<testcase /\n<testcase /g' | grep '^<testcase ')
done
echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0))
