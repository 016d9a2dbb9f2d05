// The partitions of a text too large for memory, in one scratch file of the job's own.
// Each non-empty line goes, with its line number in the text, to the partition of its
// bucket (FilterBucket of its checksum): partition_count ranges of neighbouring buckets.
// A line's fate depends only on the earlier lines of its bucket, so partitions can be
// decided apart, as many at a time as the memory holds.
//
// A block of the text goes to the file as one write: its lines' records, sorted by
// partition, each partition's in input order. The records of neighbouring partitions
// then lie side by side in every block, and a range of partitions reads back with one
// read a block. A record is the line number (5 bytes), the line's length (4), its
// checksum (4), which the filter takes from there rather than computing it again
// (LineChecksums::stored_before_lines), and its bytes.
//
// Used by the job's thread; the pool's workers sort each block's lines side by side, and
// the job's background writer appends them to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/background_writer.h"
#include "base/byte_buffer.h"
#include "files/file_access.h"
#include "lines/line_list.h"

class WorkerPool;

inline constexpr std::int32_t partition_count = 256;

// A record's line number takes 5 bytes, its low ones first (the processors the program
// runs on are little-endian): 2^40 lines would take a file of two TB at least. The
// whole header is the bytes before the line's; the last four are its checksum.
inline constexpr std::size_t record_number_bytes = 5;
inline constexpr std::size_t record_header_bytes = record_number_bytes + 4 + 4;

class PartitionStore {
 public:
  // The scratch file is made in the folder of `near_path` with the first record, and
  // written by `writer`, which no one else uses until EndAdding.
  PartitionStore(FileAccess& files, std::string near_path, BackgroundWriter& writer);
  ~PartitionStore();
  PartitionStore(const PartitionStore&) = delete;
  PartitionStore& operator=(const PartitionStore&) = delete;

  // Adds the non-empty lines of `block`, which are the text's lines from
  // lines_before + 1 on. Their records go to the file on the writer's thread while the
  // job takes the next block: a block's write to the file took twice as long as the rest
  // of its work. False when the file could not take an earlier block's, or has none.
  bool Add(const LineStorage& block, std::int64_t lines_before, WorkerPool& pool);

  // Once the last block is added: waits for its records to be in the file, and gives
  // back what adding took, so that the batches have that memory; false when the file could
  // not take the records. Read needs it.
  bool EndAdding();

  // A partition's records so far: their bytes and their number.
  std::int64_t Bytes(std::int32_t partition) const { return bytes_[partition]; }
  std::int64_t Lines(std::int32_t partition) const { return lines_[partition]; }

  // The lines of partitions [first, end) as one storage for the filter, block after
  // block, and in a block partition after partition: every bucket's lines in input
  // order. Each record's header stands where a separator would, so the lines are read in
  // place; LineNumber gives a line's number in the text. Their bytes must stay below
  // 2 GiB, which the batches of the job in partitions do (most_batch_bytes), so that the
  // starts, 32-bit positions here without wraps, hold them. The storage's text buffer is kept where
  // it is large enough, so that batch after batch reuses its memory. The pool's workers read side
  // by side. False when the read failed. After EndAdding.
  bool Read(std::int32_t first, std::int32_t end, LineStorage& storage, WorkerPool& pool) const;

  // The number in the text of the storage's `number`-th line (1-based), for a storage
  // that Read filled.
  static std::int64_t LineNumber(const LineStorage& storage, std::int64_t number);

 private:
  struct Segment {
    std::int64_t offset;  // in the file
    std::int64_t bytes;
    std::int64_t lines;
    std::int32_t partition;
  };
  // A stretch of the file that Read takes, and where it goes in the storage's text.
  struct Run {
    std::int64_t in_text, in_file;
  };
  // A segment as Read places it: where its records begin in the storage's text, and the
  // number of the storage's lines before them.
  struct Piece {
    std::int64_t in_text, first_line, lines;
  };

  void CountRecords(const LineStorage& block, WorkerPool& pool);
  std::int64_t PlaceRecords(std::int32_t workers);
  void CopyRecords(const LineStorage& block, std::int64_t lines_before, char* records,
                   WorkerPool& pool);
  bool StartAppend(const char* records, std::int64_t bytes);
  std::int64_t PlanRuns(std::int32_t first, std::int32_t end, std::vector<Run>& runs,
                        std::vector<Piece>& pieces) const;
  static bool IndexRecords(const std::vector<Piece>& pieces, std::int64_t lines, std::int64_t total,
                           LineStorage& storage, WorkerPool& pool);
  bool ReadRuns(const std::vector<Run>& runs, std::int64_t filled, char* text,
                WorkerPool& pool) const;

  FileAccess& files_;
  const std::string near_path_;
  BackgroundWriter& writer_;
  std::unique_ptr<ScratchFile> file_;
  std::int64_t file_bytes_ = 0;
  std::vector<Segment> segments_;          // block after block, each by partition
  std::vector<std::size_t> block_starts_;  // each block's first segment, and the end
  std::vector<std::int64_t> bytes_ = std::vector<std::int64_t>(partition_count);
  std::vector<std::int64_t> lines_ = std::vector<std::int64_t>(partition_count);

  // Scratch of Add, kept from block to block.
  std::vector<std::uint32_t> checksum_of_;  // of each non-empty line
  std::vector<std::int64_t> places_;        // per worker and partition
  std::vector<std::int64_t> counts_;        // per worker and partition
  // Two blocks' records: one filled while the writer appends the other.
  ByteBuffer records_[2];
  int filling_ = 0;
};
