// The end of the program: the exit clean-up registration and the end sequence. Normally
// on the main thread, once the main window's destruction has ended the message loop; a
// fatal error may end the program from any thread.
#pragma once

#include <cstdint>

using ExitCleanupRoutine = void (*)();

// The one slot for the routine that the end sequence runs; start-up fills it.
void RegisterExitCleanup(ExitCleanupRoutine routine);
// Empties the slot, so that the end sequence frees nothing.
void ClearExitCleanup();

// The end sequence: releases the window objects and runs the exit clean-up once, both only
// when no job is running (a running job keeps them), uninitialises OLE and ends the
// process with the exit code, a running job's thread included, without waiting for it.
// Does not return.
[[noreturn]] void EndProgram(std::int32_t exit_code);
