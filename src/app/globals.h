// The globals' lifetime: created once at start-up and by the main window's
// creation, freed once by the exit clean-up. Main thread only.
#pragma once

// The empty line list, the bucket table's four arrays (all entries 0) and text_cipher,
// before the window opens. The checksum table and the buckets' storage come later, with
// the window's creation (PrepareJobTables).
void AllocateGlobals();

// Frees InputPath, the line list, the bucket table's arrays, the checksum table and
// text_cipher, in that order. Registered at start-up and run by the end sequence, at
// most once, and never while a job uses the globals.
void ExitCleanup();
