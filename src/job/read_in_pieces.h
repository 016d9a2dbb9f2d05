// Reading a whole file into its buffer in pieces, one per worker, side by side: a large
// read is mostly the copying and the faulting in of fresh memory, which spread over the
// processors. Used by both file accesses.
#pragma once

#include <cstdint>
#include <functional>

#include "base/progress_callback.h"

class ByteBuffer;
class WorkerPool;

// Reads `buffer.size()` bytes, each worker its piece in blocks of at most 16 MiB.
// read_piece(worker, offset, bytes, size), called on the worker's thread for each block,
// reads into `bytes` from the file's `offset` until `size` bytes arrived or the file
// ended, and returns how many arrived, or -1 on a read error. An error anywhere gives an
// empty buffer; a piece that came short (the file got shorter) ends the bytes there.
// `progress` hears the bytes that arrived: 0 first, then after each block of the calling
// thread's piece.
void ReadInPieces(ByteBuffer& buffer, WorkerPool& pool,
                  const std::function<std::int64_t(std::int32_t worker, std::int64_t offset,
                                                   char* bytes, std::int64_t size)>& read_piece,
                  const ProgressCallback& progress = {});
