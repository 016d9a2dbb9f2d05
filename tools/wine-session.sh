# Sourced by the test and run scripts: makes the private Wine prefix on first use and
# keeps one wineserver alive for the session, since every Wine start costs time.
# Expects WINEPREFIX (the Makefile exports it).

wine_session_start() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "Creating the Wine prefix (first run only)"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p
  # Start Wine's background services now, with nothing of ours as their output: they
  # outlive the process that starts them and would hold a test's output pipe open.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
}

# Runs "$@" with a virtual X display, for what opens windows.
with_virtual_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}
