// A file's bytes arriving in order into one buffer: a few threads of its own read them
// block by block, while the job works on the bytes that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"
#include "base/system_wait.h"

class InputFile;

class ArrivingText {
 public:
  // Takes the buffer for the whole file and starts `readers` threads reading it (one at
  // least, no more than it has blocks), each the next block not taken yet. None when the
  // file was read whole as it was opened; an empty buffer when the memory cannot be had,
  // and nothing is read then.
  ArrivingText(InputFile& input, ByteBuffer& buffer, std::int32_t readers);
  // Waits for the read to end.
  ~ArrivingText();
  ArrivingText(const ArrivingText&) = delete;
  ArrivingText& operator=(const ArrivingText&) = delete;

  struct State {
    std::size_t arrived;  // the bytes that are there, from the first on
    bool ended;           // no more will come, and no reader writes the buffer any more
    bool failed;          // the read failed; the bytes are no use
  };

  // Waits until more than `have` bytes are there or the read ended. A read that came
  // short (the file got shorter) ends where the bytes did.
  State WaitBeyond(std::size_t have);

  // What is there now, without waiting.
  State Now();

 private:
  // A reader's loop: takes the next block under the lock, and reads into it outside the
  // lock, as no other thread writes or reads those bytes until they arrived.
  void ReadBlocks(InputFile& input, char* bytes, std::size_t size);
  // Under the lock: moves the arrived bytes on over the blocks read from the first on.
  void Advance(std::size_t size);

  // Guards the fields after it, which the readers and the job's thread share; the
  // constructor sets them before any reader starts.
  SystemMutex mutex_;
  SystemCondition arrived_more_;        // told when arrived_ grows or the read ends
  std::vector<std::size_t> block_got_;  // the bytes each block holds so far
  std::vector<bool> block_done_;        // its reader is done with it
  std::size_t next_block_ = 0;          // the next block to read
  std::size_t arrived_ = 0;
  std::size_t end_ = 0;  // the file's end as far as the reads tell
  std::int32_t readers_left_ = 0;
  bool ended_ = false;
  bool failed_ = false;

  // The owner's alone: the thread that made this, and joins the readers as it ends it.
  std::vector<std::thread> readers_;
};
