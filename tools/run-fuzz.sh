#!/bin/bash
# Runs each fuzz target of the fuzz build for FUZZ_SECONDS (default 60) seconds, from its
# seed corpus and kept findings. New inputs go to a working corpus under build/fuzz, so
# the seeds in the tree stay small. A finding is copied to tests/fuzz/regressions/<name>/
# (commit it with the fix: the replay tests run it from then on) and fails the run.
# Prints per target the executions and the coverage libFuzzer reports (cov: edges,
# ft: features). FUZZ_TARGETS picks targets, e.g. FUZZ_TARGETS="job cipher".
set -u
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
read -r -a targets <<<"${FUZZ_TARGETS:-job filter cipher}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0

findings=0
summary=()
for name in "${targets[@]}"; do
  target=build/fuzz/tests/fuzz/${name}_fuzz
  work=build/fuzz/corpus/$name
  artifacts=build/fuzz/findings/$name
  regressions=tests/fuzz/regressions/$name
  log=build/fuzz/logs/$name.log
  if [[ ! -x $target ]]; then
    echo "no fuzz target $target" >&2
    findings=$((findings + 1))
    continue
  fi
  mkdir -p "$work" "$artifacts" "$regressions" "$(dirname "$log")"
  echo "== $name: $seconds s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -artifact_prefix="$artifacts/" "$work" "tests/fuzz/corpus/$name" "$regressions" >"$log" 2>&1
  status=$?
  executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  coverage=$(grep -E '^#[0-9]+' "$log" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' | tail -1)
  result="${name}: ${executions:-?} executions, ${coverage:-no coverage line}"
  kept=()
  for artifact in "$artifacts"/*; do
    [[ -f $artifact ]] || continue
    cp "$artifact" "$regressions/" && kept+=("$regressions/$(basename "$artifact")")
    rm -f "$artifact"
  done
  if ((status != 0 || ${#kept[@]} > 0)); then
    findings=$((findings + 1))
    result+=", FINDING (exit $status): ${kept[*]:-see $log}"
    grep -m5 -E 'ERROR|finding|runtime error' "$log" >&2
  fi
  summary+=("$result")
done

echo "== fuzzing, $seconds s per target"
printf '%s\n' "${summary[@]}"
((findings == 0))
