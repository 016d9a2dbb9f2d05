# Sourced by the test and run scripts: the private Wine prefix, made on first use, one
# wineserver kept alive for the session (every Wine start costs time), and a virtual
# display for machines that have none. Expects WINEPREFIX (the Makefile exports it).

# Starts Xvfb and exports its DISPLAY. Call it before wine_session_start: Wine's desktop
# starts with the session and keeps the display it found then.
virtual_display_start() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$display_file" >/dev/null 2>&1 &
  virtual_display_pid=$!
  for _ in {1..100}; do
    [[ -s $display_file ]] && break
    sleep 0.1
  done
  export DISPLAY=:$(<"$display_file")
  rm -f "$display_file"
}

virtual_display_stop() {
  [[ -n ${virtual_display_pid:-} ]] && kill "$virtual_display_pid" 2>/dev/null
  virtual_display_pid=
}

wine_session_start() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "Creating the Wine prefix (first run only)"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  # Wine draws the caption buttons with Marlett's symbols; without that font the close
  # button shows the letter "r". This Wine does not load the fonts it ships in
  # /usr/share/wine/fonts (fonts-wine), so the prefix gets its own copy.
  local marlett=/usr/share/wine/fonts/marlett.ttf
  if [[ -f $marlett && ! -f $WINEPREFIX/drive_c/windows/Fonts/marlett.ttf ]]; then
    cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # Wine links the shell folders (Desktop, Documents, ...) of the prefix's user to the
  # Linux home; empty folders of the prefix's own take their place, so nothing a test or
  # a dialog does there reaches the home. Only the links go, never what they point to.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [[ -L $link ]]; then
      rm -f "$link" && mkdir -p "$link"
    fi
  done
  # A server left from an earlier Wine start may hold a desktop without our display.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  # Start Wine's background services now, with nothing of ours as their output: they
  # outlive the process that starts them and would hold a test's output pipe open.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
}

# On a display without a window manager, Wine waits two seconds for one whenever a
# window it lets a manager handle is destroyed; unmanaged, Wine draws the frames itself.
wine_windows_unmanaged() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
}

wine_windows_managed() {
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f </dev/null >/dev/null 2>&1
}
