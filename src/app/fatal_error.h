// Fatal errors: memory that cannot be obtained, and a main window that cannot be opened.
// Any thread may meet one.
#pragma once

// Shows an error box, owned by the main window while there is one, then ends the process
// with exit code -1 through the end sequence, without the exit clean-up. Only the first
// fatal error shows a box; a later one on another thread waits for the end meanwhile.
[[noreturn]] void FatalError(const char* message);

// True once a fatal error has been met: the end sequence then ends with -1 whatever it
// was asked, as when the main window is closed while the error box is up.
bool FatalErrorRaised();

// Makes every failed operator new a fatal error. Start-up calls it once; the job's file
// buffer is the one allocation that bypasses it, since its failure is an ordinary outcome.
void InstallOutOfMemoryHandler();
