#!/bin/bash
# Sums the GoogleTest reports of the given build folders into "N passed, M failed".
# A registered test that left no report (a crash, a timeout) counts as one failure, and
# so does one that ctest saw fail although its report shows none (a sanitizer's report
# at exit). Exit code 1 when anything failed.
set -u
passed=0
failed=0
for dir in "$@"; do
  failed_list="$dir/Testing/Temporary/LastTestsFailed.log"
  while read -r name; do
    report="$dir/test-results/$name.xml"
    if [[ ! -s $report ]]; then
      echo "no report from $name" >&2
      failed=$((failed + 1))
      continue
    fi
    # The first <testsuites ...> element carries the totals of the executable.
    totals=$(grep -m1 '<testsuites' "$report")
    tests=$(sed -E 's/.* tests="([0-9]+)".*/\1/' <<<"$totals")
    failures=$(sed -E 's/.* failures="([0-9]+)".*/\1/' <<<"$totals")
    errors=$(sed -E 's/.* errors="([0-9]+)".*/\1/' <<<"$totals")
    disabled=$(sed -E 's/.* disabled="([0-9]+)".*/\1/' <<<"$totals")
    bad=$((failures + errors))
    if ((bad == 0)) && [[ -f $failed_list ]] && grep -qx "[0-9]*:$name" "$failed_list"; then
      echo "$name failed after its report" >&2
      bad=1
    fi
    failed=$((failed + bad))
    passed=$((passed + tests - disabled - bad))
  done < <(ctest --test-dir "$dir" -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p')
done
echo "$passed passed, $failed failed"
((failed == 0))
