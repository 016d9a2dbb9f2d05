#!/bin/bash
# Checks that a Windows program loads only system DLLs and only functions that Windows 7
# SP1 x64 has: lists its imports with objdump and compares them with
# tools/windows7-imports.txt, the imports once checked one by one against the documented
# minimum system of each function. A new import fails until it is checked and added.
#   tools/check-imports.sh PROGRAM.exe [--list]   (--list prints the imports only)
set -euo pipefail
program=$1
list_file="$(dirname "$0")/windows7-imports.txt"

imports=$(x86_64-w64-mingw32-objdump -p "$program" | awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, ($3 == "" ? "ordinal-" $2 : $3); next }
  /^$/ { dll = "" }' | LC_ALL=C sort -u)
if [[ ${2:-} == --list ]]; then
  echo "$imports"
  exit
fi

unchecked=$(LC_ALL=C comm -23 <(echo "$imports") <(grep -v '^#' "$list_file" | LC_ALL=C sort -u))
dlls=$(awk '{print $1}' <<<"$imports" | sort -u | tr '\n' ' ')
if [[ -n $unchecked ]]; then
  echo "$program imports what was not checked against Windows 7 SP1 x64:" >&2
  sed 's/^/  /' <<<"$unchecked" >&2
  echo "Check each one's minimum system; add it to $list_file only if Windows 7 has it." >&2
  exit 1
fi
echo "Imports checked: $(wc -l <<<"$imports") functions from ${dlls% }"
