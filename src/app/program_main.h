// The program's spine on the main thread, which is also the window's thread: prepares
// the process, creates the tables, opens the main window and runs the message loop.
#pragma once

#include <memory>

#include "window/main_window.h"

// The one main window, from start-up until the end sequence releases it.
extern std::unique_ptr<MainWindow> main_window;

// Returns 0, and only if the message loop ends; normally the process ends in the end
// sequence when the main window closes. Fatal errors end it with -1.
int ProgramMain();
