#!/bin/bash
# Runs ctest in one build folder with the environment that make test gives it: for win64
# the Wine prefix and locale (the win64 test preset), one wineserver for the run, and a
# virtual display when there is none, since the window tests open windows.
#   tools/ctest.sh native|win64 [ctest arguments...]
#   tools/ctest.sh win64 -R main_window_test                    one test executable
#   GTEST_FILTER='StartupTextsTest.*' tools/ctest.sh native -R cipher_test   some cases
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: tools/ctest.sh native|win64 [ctest arguments...]}
shift
if [[ $preset != win64 ]]; then
  exec ctest --preset "$preset" "$@"
fi

# As the Makefile and the win64 test preset have them.
export WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export LC_ALL=zh_CN.UTF-8
source tools/wine-session.sh
if [[ -z ${DISPLAY:-} ]] || ! xdpyinfo >/dev/null 2>&1; then
  virtual_display_start
  trap 'wine_session_stop; virtual_display_stop' EXIT
else
  trap wine_session_stop EXIT
fi
wine_session_start
wine_windows_unmanaged
status=0
ctest --preset win64 "$@" || status=$?
wine_windows_managed
exit $status
