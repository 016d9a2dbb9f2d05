/*
 * Prepares the tables jobs share; a repeated call keeps the bucket arrays already allocated.
 */
#include "run/job_tables.h"

#include "filter/bucket_table.h"
#include "filter/line_checksum.h"

void PrepareJobTables() {
  if (bucket_table.bucket_counts == nullptr)
    AllocateBucketTable();
  AllocateCrcTable();
  BuildCrcTable();
  InitBucketStorage();
}
