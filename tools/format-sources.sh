#!/bin/bash
# The project's C++ sources (the files git tracks, and new ones it does not ignore) against the
# root .clang-format.
#   tools/format-sources.sh check   lists the files that differ; fails when there are any
#   tools/format-sources.sh fix     formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
case ${1:-check} in
  fix)
    clang-format -i "${files[@]}"
    ;;
  check)
    differ=()
    for file in "${files[@]}"; do
      clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
    done
    if ((${#differ[@]})); then
      echo "Not formatted (make format fixes them):"
      printf '  %s\n' "${differ[@]}"
      exit 1
    fi
    echo "Format: ${#files[@]} files as .clang-format has them"
    ;;
  *)
    echo "usage: tools/format-sources.sh check|fix" >&2
    exit 2
    ;;
esac
