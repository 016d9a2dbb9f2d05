#include "app/globals.h"

#include "cipher/text_cipher.h"
#include "filter/bucket_table.h"
#include "filter/line_checksum.h"
#include "run/job_state.h"

void AllocateGlobals() {
  line_list = LineList();
  AllocateBucketTable();
  CreateTextCipher();
}

void ExitCleanup() {
  ReleaseJobState();  // InputPath, then the line list
  // The arrays only: the buckets' own storage goes with the process.
  ReleaseBucketTable();
  ReleaseCrcTable();
  DestroyTextCipher();
}
