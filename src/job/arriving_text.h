// A file's bytes arriving in order into one buffer: a thread of its own reads them block
// by block, while the job works on the bytes that are there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/byte_buffer.h"

class InputFile;

class ArrivingText {
 public:
  // Takes the buffer for the whole file and starts reading it; an empty buffer when the
  // memory cannot be had, and nothing is read then.
  ArrivingText(InputFile& input, ByteBuffer& buffer);
  // Waits for the read to end.
  ~ArrivingText();
  ArrivingText(const ArrivingText&) = delete;
  ArrivingText& operator=(const ArrivingText&) = delete;

  struct State {
    std::size_t arrived;  // the bytes that are there
    bool ended;           // no more will come: those are all of the file's
    bool failed;          // the read failed; the bytes are no use
  };

  // Waits until more than `have` bytes are there or the read ended. A read that came
  // short (the file got shorter) ends where the bytes did.
  State WaitBeyond(std::size_t have);

  // What is there now, without waiting.
  State Now();

 private:
  void ReadAll(InputFile& input, char* bytes, std::size_t size);

  std::mutex mutex_;
  std::condition_variable arrived_more_;
  std::size_t arrived_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::thread reader_;
};
