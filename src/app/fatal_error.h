// Fatal errors: memory that cannot be obtained, and a main window that cannot be opened.
// Any thread may meet one.
#pragma once

// Shows an error box with the message, then ends the process with exit code -1 through
// the end sequence, without the exit clean-up.
[[noreturn]] void FatalError(const char* message);

// Makes every failed operator new a fatal error. Start-up calls it once; the job's file
// buffer is the one allocation that bypasses it, since its failure is an ordinary outcome.
void InstallOutOfMemoryHandler();
