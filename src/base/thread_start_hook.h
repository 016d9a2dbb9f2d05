// What every thread that the job's helpers start runs first, before any work: the pool's
// workers, the background writer and the in-memory job's readers, not the job's own
// thread. Process-wide, and read by each thread as it starts, so it is set before the
// helper is made. The program lowers those threads' priority there, so that they never
// hold up the window's thread.
#pragma once

void SetThreadStartHook(void (*hook)());

// Called first on each such thread; does nothing while no hook is set.
void RunThreadStartHook();
