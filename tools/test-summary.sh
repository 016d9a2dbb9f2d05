#!/bin/bash
# Sums the GoogleTest reports of the given build folders. Counts test cases (one
# executable holds many): one line per folder, then the failed cases by name, and last
# "N passed, M failed" over all folders, the line CI reads. A registered test that left
# no report (a crash, a timeout) counts as one failed case, and so do one that ctest saw
# fail although its report shows none (a sanitizer's report at exit) and a folder
# without tests. Each "--failure TEXT" before the folders is one more failure (a check
# that is no test case, such as the format check). Exit code 1 when anything failed.
set -u
passed=0
failed=0
failures=()
while [[ ${1:-} == --failure ]]; do
  failures+=("$2")
  failed=$((failed + 1))
  shift 2
done

# "Suite.Case" of every test case in a report that has a failure.
failed_cases() { # <report>
  awk '/<testcase / { current = $0; named = 0 }
       /<failure/ && !named { print current; named = 1 }' "$1" |
    sed -E 's/.* name="([^"]*)".* classname="([^"]*)".*/\2.\1/'
}

for dir in "$@"; do
  case $(basename "$dir") in
    native) label="native" ;;
    win64) label="Windows (win64, under Wine)" ;;
    sanitize) label="native, under ASan and UBSan" ;;
    tsan) label="native, under ThreadSanitizer" ;;
    *) label=$(basename "$dir") ;;
  esac
  dir_passed=0
  dir_failed=0
  failed_list="$dir/Testing/Temporary/LastTestsFailed.log"
  tests=$(ctest --test-dir "$dir" -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p')
  if [[ -z $tests ]]; then
    failures+=("$label: no tests registered in $dir")
    dir_failed=1
  fi
  while read -r name; do
    [[ -n $name ]] || continue
    report="$dir/test-results/$name.xml"
    if [[ ! -s $report ]]; then
      failures+=("$label: $name left no report (crashed or timed out)")
      dir_failed=$((dir_failed + 1))
      continue
    fi
    # The first <testsuites ...> element carries the totals of the executable.
    totals=$(grep -m1 '<testsuites' "$report")
    count() { sed -E "s/.* $1=\"([0-9]+)\".*/\\1/" <<<"$totals"; }
    bad=$(($(count failures) + $(count errors)))
    if ((bad == 0)) && [[ -f $failed_list ]] && grep -qx "[0-9]*:$name" "$failed_list"; then
      failures+=("$label: $name failed after its report")
      bad=1
    fi
    dir_failed=$((dir_failed + bad))
    dir_passed=$((dir_passed + $(count tests) - $(count disabled) - bad))
    while read -r test_case; do
      [[ -n $test_case ]] && failures+=("$label: $name $test_case")
    done < <(failed_cases "$report")
  done <<<"$tests"
  echo "Test cases, $label: $dir_passed passed, $dir_failed failed"
  passed=$((passed + dir_passed))
  failed=$((failed + dir_failed))
done

if ((${#failures[@]})); then
  echo "Failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed"
((failed == 0))
