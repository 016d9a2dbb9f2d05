// Test helper: the process-wide tables as start-up and the window's creation leave them
// for the first job: the CRC table built, the bucket table allocated, its storage ready.
#pragma once

#include "filter/bucket_table.h"
#include "filter/line_checksum.h"

inline void PrepareJobTables() {
  AllocateCrcTable();
  BuildCrcTable();
  AllocateBucketTable();
  InitBucketStorage();
}
