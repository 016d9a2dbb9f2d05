// The program's spine on the main thread, which is also the window's thread: prepares
// the process, creates the globals, opens the main window and runs the message loop.
#pragma once

#include <memory>

#include "window/main_window.h"

// The one main window, from start-up until the end sequence releases it.
extern std::unique_ptr<MainWindow> main_window;

// Returns 0 once the message loop has ended, which the main window's destruction does;
// the caller then runs the end sequence with it, outside every window procedure. Fatal
// errors end the process with -1 instead.
int ProgramMain();
