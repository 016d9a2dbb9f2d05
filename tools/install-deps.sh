#!/bin/bash
# Installs the Debian packages named as arguments that are not installed yet, and the
# zh_CN.UTF-8 locale that Wine needs to pass non-ASCII file names through unchanged, and the
# ja_JP.UTF-8 one for the tests in code page 932.
set -eu

missing=()
for package in "$@"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null ||
    { $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}" >/dev/null; }
fi

# Japanese for the tests in a second code page (932); C.UTF-8, Wine's 1252, is built in.
for name in zh_CN ja_JP; do
  if ! locale -a 2>/dev/null | grep -qix "$name.utf8"; then
    echo "Generating the $name.UTF-8 locale"
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done
