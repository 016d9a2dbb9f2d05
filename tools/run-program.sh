#!/bin/bash
# make run: starts TxtDedup.exe under Wine. Where there is a display, its window opens
# for the user. Where there is none, it runs on a virtual display, and the end-to-end
# driver does the main job on a bundled sample word list through the window: prints the
# log, saves a screenshot of the window to build/run/window.png and closes the window.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine-session.sh

program=build/win64/TxtDedup.exe
driver=build/win64/tests/e2e/e2e_test.exe

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  wine_session_start
  trap wine_session_stop EXIT
  wine_windows_managed  # in case a test run was cut short
  wine "$program"
  exit
fi

echo "No display: running the sample job on a virtual one"
mkdir -p build/run
virtual_display_start
trap 'wine_session_stop; virtual_display_stop' EXIT
wine_session_start

# On the prefix's drive C, so the window shows a path as a user's would look.
sample_folder=$WINEPREFIX/drive_c/词表
sample=$sample_folder/常用词.txt
mkdir -p "$sample_folder"
rm -f "$sample" "${sample}_OK.txt" build/run/window.bmp build/run/window.png
# The program reads GBK with CR LF line ends; the list is kept readable as UTF-8.
iconv -f UTF-8 -t GBK tests/e2e/sample_words.txt | sed 's/$/\r/' >"$sample"

status=0
wine "$driver" "$program" --demo 'C:\词表\常用词.txt' "$PWD/build/run/window.bmp" || status=$?
if [[ -f build/run/window.bmp ]]; then
  # No time stamps in the picture, so an unchanged window gives an unchanged file.
  convert build/run/window.bmp -strip build/run/window.png && rm build/run/window.bmp
  echo "Screenshot of the window: build/run/window.png (copy it over docs/window.png to refresh that)"
fi
exit $status
