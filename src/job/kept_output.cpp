#include "job/kept_output.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "base/worker_pool.h"

namespace {

// Output goes out in blocks of about this size: one system call each, not two a line.
constexpr std::size_t block_bytes = 1 << 19;

// A run of 64-line words of the kept list whose output is assembled in one buffer; a
// word whose lines alone are larger than a block is written line by line instead, from
// where the lines stand, so a huge line is never copied.
struct Block {
  std::int64_t first_word;
  std::int64_t end_word;
  std::size_t bytes;
  bool direct;
};

// The output bytes of each word of the kept list, then the words cut into blocks.
std::vector<Block> CutIntoBlocks(const KeptList& kept, std::int64_t first_word,
                                 std::int64_t end_word, std::size_t line_end_size,
                                 WorkerPool& pool) {
  const LineStorage& lines = kept.storage();
  const std::int64_t words = end_word - first_word;
  std::vector<std::size_t> word_bytes(words);
  const std::int32_t workers = pool.size();
  pool.Run([&](std::int32_t w) {
    for (std::int64_t k = PieceBegin(words, workers, w); k < PieceBegin(words, workers, w + 1);
         ++k) {
      std::size_t bytes = 0;
      kept.ForEach(first_word + k, first_word + k + 1,
                   [&](std::int32_t line) { bytes += lines.Line(line).size() + line_end_size; });
      word_bytes[k] = bytes;
    }
  });
  std::vector<Block> blocks;
  Block block{first_word, first_word, 0, false};
  for (std::int64_t i = 0; i < words; ++i) {
    const std::int64_t k = first_word + i;
    const std::size_t bytes = word_bytes[i];
    if (bytes > block_bytes) {
      if (block.bytes > 0)
        blocks.push_back(block);
      blocks.push_back({k, k + 1, bytes, true});
      block = {k + 1, k + 1, 0, false};
      continue;
    }
    if (block.bytes + bytes > block_bytes) {
      blocks.push_back(block);
      block = {k, k, 0, false};
    }
    block.end_word = k + 1;
    block.bytes += bytes;
  }
  if (block.bytes > 0)
    blocks.push_back(block);
  return blocks;
}

// Room after a block's bytes in its buffer, for the copies of short lines below.
constexpr std::size_t short_line = 16;

// The line end's length is fixed at compile time, so that its copy is one store. A short
// line, as most are, is copied as a whole block of short_line bytes, which takes no call:
// what it copies past the line's end is overwritten next, or lies in the buffer's room.
// It never reads past the end of the text.
template <std::size_t line_end_size>
void AssembleLines(const KeptList& kept, const Block& block, const char* line_end,
                   std::size_t text_there, char* out) {
  const LineStorage& lines = kept.storage();
  const char* const text_end = lines.text.data() + std::min(lines.text.size(), text_there);
  kept.ForEach(block.first_word, block.end_word, [&](std::int32_t line) {
    const std::string_view text = lines.Line(line);
    if (text.size() <= short_line && text_end - text.data() >= std::ptrdiff_t{short_line})
      std::memcpy(out, text.data(), short_line);
    else
      std::memcpy(out, text.data(), text.size());
    out += text.size();
    std::memcpy(out, line_end, line_end_size);
    out += line_end_size;
  });
}

void Assemble(const KeptList& kept, const Block& block, std::string_view line_end,
              std::size_t text_there, char* out) {
  if (line_end.size() == 2) {
    AssembleLines<2>(kept, block, line_end.data(), text_there, out);
  } else {
    assert(line_end.size() == 4);
    AssembleLines<4>(kept, block, line_end.data(), text_there, out);
  }
}

bool WriteDirect(const KeptList& kept, const Block& block, std::string_view line_end,
                 KeptWriter& writer) {
  const LineStorage& lines = kept.storage();
  bool written = true;
  kept.ForEach(block.first_word, block.end_word, [&](std::int32_t line) {
    const std::string_view text = lines.Line(line);
    written = written && writer.Put(text.data(), text.size()) &&
              writer.Put(line_end.data(), line_end.size());
  });
  return written;
}

}  // namespace

KeptWriter::KeptWriter(OutputFile& file, std::string_view bom, std::string_view line_end,
                       WorkerPool& pool)
    : file_(file),
      line_end_(line_end),
      pool_(pool),
      // A few assemblers keep up with the writes; more would only hold more memory.
      per_round_(std::clamp<std::int32_t>(pool.size() - 1, 1, 6)),
      buffers_(2 * per_round_) {
  for (auto& buffer : buffers_)
    buffer.reset(new char[block_bytes + short_line]);
  if (!bom.empty())
    Put(bom.data(), bom.size());
}

bool KeptWriter::Put(const char* bytes, std::size_t size) {
  written_ = written_ && file_.Write(bytes, size);
  return written_;
}

bool KeptWriter::WriteWords(const KeptList& kept, std::int64_t first_word, std::int64_t end_word,
                            const ProgressCallback& progress, std::size_t text_there) {
  if (!written_ || first_word >= end_word)
    return written_;
  const std::vector<Block> blocks =
      CutIntoBlocks(kept, first_word, end_word, line_end_.size(), pool_);
  const auto count = static_cast<std::int64_t>(blocks.size());
  std::int64_t total_bytes = 0, written_bytes = 0;
  for (const Block& block : blocks)
    total_bytes += static_cast<std::int64_t>(block.bytes);
  const std::int32_t workers = pool_.size();
  const std::int32_t per_round = per_round_;
  // Two sets of buffers: while worker 0 writes one round of blocks, other workers
  // assemble the next round into the other set. With one worker it does both in turn.
  auto assemble_round = [&](std::int64_t round, std::int32_t slot) {
    const std::int64_t p = round * per_round + slot;
    if (p < count && !blocks[p].direct)
      Assemble(kept, blocks[p], line_end_, text_there,
               buffers_[(round % 2) * per_round + slot].get());
  };
  // Runs on the calling thread (worker 0), the one the callback may be called on.
  auto write_round = [&](std::int64_t round) {
    for (std::int32_t slot = 0; slot < per_round; ++slot) {
      const std::int64_t p = round * per_round + slot;
      if (p >= count)
        break;
      const bool written =
          blocks[p].direct ? WriteDirect(kept, blocks[p], line_end_, *this)
                           : Put(buffers_[(round % 2) * per_round + slot].get(), blocks[p].bytes);
      if (!written)
        return;
      written_bytes += static_cast<std::int64_t>(blocks[p].bytes);
    }
    if (progress)
      progress(written_bytes, total_bytes);
  };

  const std::int64_t rounds = (count + per_round - 1) / per_round;
  if (workers == 1) {
    for (std::int64_t round = 0; round < rounds && written_; ++round) {
      assemble_round(round, 0);
      write_round(round);
    }
    return written_;
  }
  for (std::int64_t round = 0; round <= rounds && written_; ++round) {
    pool_.Run([&](std::int32_t w) {
      if (w == 0) {
        if (round > 0)
          write_round(round - 1);
      } else if (round < rounds && w <= per_round) {
        assemble_round(round, w - 1);
      }
    });
  }
  return written_;
}

bool WriteKeptLines(const KeptList& kept, std::string_view bom, std::string_view line_end,
                    OutputFile& file, WorkerPool& pool, const ProgressCallback& progress) {
  KeptWriter writer(file, bom, line_end, pool);
  return writer.WriteWords(kept, 0, kept.Words(), progress);
}
