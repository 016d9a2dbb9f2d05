#!/bin/bash
# make dist-check: proves that make dist is reproducible. Two clean clones of the current
# commit, in folders of different names and depths, each run make dist side by side;
# their TxtDedup.exe and archives must be the same bytes. Uncommitted changes are not
# part of the check.
set -euo pipefail
cd "$(dirname "$0")/.."

git diff --quiet HEAD || echo "Note: uncommitted changes are left out; the clones hold $(git rev-parse --short HEAD)"
work=build/dist-check
rm -rf "$work"
clones=("$work/a" "$work/second/clone-b")
for clone in "${clones[@]}"; do
  git clone -q --no-local . "$clone"
  git -C "$clone" checkout -q --detach "$(git rev-parse HEAD)"
done

pids=()
for clone in "${clones[@]}"; do
  (cd "$clone" && make dist >make-dist.log 2>&1) &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "make dist failed in ${clones[$i]}; its log: ${clones[$i]}/make-dist.log" >&2
    exit 1
  fi
done

different=0
for file in build/win64/TxtDedup.exe "$(cd "${clones[0]}" && ls dist/*.zip)"; do
  if cmp -s "${clones[0]}/$file" "${clones[1]}/$file"; then
    echo "same bytes: $file  $(sha256sum <"${clones[0]}/$file" | cut -c1-64)"
  else
    echo "DIFFERENT: $file" >&2
    different=1
  fi
done
((different == 0)) && echo "make dist is reproducible"
exit $different
