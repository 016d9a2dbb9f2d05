// The process-wide tables that every job reads and fills: the checksum table and the
// bucket table with its buckets' storage. RunJob sets up none of them: it needs all three
// in place before it starts, and nothing else may set them up while it runs, since the
// job's threads read and write them without a lock. Only the job in partitions gives
// buckets their first storage again, its own batch's, on its own thread between batches.
// The window's creation sets them up once on its thread, before any job can start; the
// benchmark tool and the tests do the same.
#pragma once

// Builds the checksum table and gives every bucket its first storage, after allocating the
// bucket table's arrays unless they are there already: the program allocates them at
// start-up, before its window opens.
void PrepareJobTables();
