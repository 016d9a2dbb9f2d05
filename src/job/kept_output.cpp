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

// Writes until one write fails; from then on it writes nothing more.
class BlockWriter {
 public:
  explicit BlockWriter(OutputFile& file) : file_(file) {}

  bool Write(const char* bytes, std::size_t size) {
    written_ = written_ && file_.Write(bytes, size);
    return written_;
  }
  bool written() const { return written_; }

 private:
  OutputFile& file_;
  bool written_ = true;
};

// The output bytes of each word of the kept list, then the words cut into blocks.
std::vector<Block> CutIntoBlocks(const KeptList& kept, std::size_t line_end_size,
                                 WorkerPool& pool) {
  const LineStorage& lines = kept.storage();
  const std::int64_t words = kept.Words();
  std::vector<std::size_t> word_bytes(words);
  const std::int32_t workers = pool.size();
  pool.Run([&](std::int32_t w) {
    for (std::int64_t k = PieceBegin(words, workers, w); k < PieceBegin(words, workers, w + 1);
         ++k) {
      std::size_t bytes = 0;
      kept.ForEach(k, k + 1,
                   [&](std::int32_t line) { bytes += lines.Line(line).size() + line_end_size; });
      word_bytes[k] = bytes;
    }
  });
  std::vector<Block> blocks;
  Block block{0, 0, 0, false};
  for (std::int64_t k = 0; k < words; ++k) {
    if (word_bytes[k] > block_bytes) {
      if (block.bytes > 0)
        blocks.push_back(block);
      blocks.push_back({k, k + 1, word_bytes[k], true});
      block = {k + 1, k + 1, 0, false};
      continue;
    }
    if (block.bytes + word_bytes[k] > block_bytes) {
      blocks.push_back(block);
      block = {k, k, 0, false};
    }
    block.end_word = k + 1;
    block.bytes += word_bytes[k];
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
void AssembleLines(const KeptList& kept, const Block& block, const char* line_end, char* out) {
  const LineStorage& lines = kept.storage();
  const char* const text_end = lines.text.data() + lines.text.size();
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

void Assemble(const KeptList& kept, const Block& block, std::string_view line_end, char* out) {
  if (line_end.size() == 2) {
    AssembleLines<2>(kept, block, line_end.data(), out);
  } else {
    assert(line_end.size() == 4);
    AssembleLines<4>(kept, block, line_end.data(), out);
  }
}

bool WriteDirect(const KeptList& kept, const Block& block, std::string_view line_end,
                 BlockWriter& writer) {
  const LineStorage& lines = kept.storage();
  bool written = true;
  kept.ForEach(block.first_word, block.end_word, [&](std::int32_t line) {
    const std::string_view text = lines.Line(line);
    written = written && writer.Write(text.data(), text.size()) &&
              writer.Write(line_end.data(), line_end.size());
  });
  return written;
}

}  // namespace

bool WriteKeptLines(const KeptList& kept, std::string_view bom, std::string_view line_end,
                    OutputFile& file, WorkerPool& pool, const ProgressCallback& progress) {
  const std::vector<Block> blocks = CutIntoBlocks(kept, line_end.size(), pool);
  const auto count = static_cast<std::int64_t>(blocks.size());
  std::int64_t total_bytes = 0, written_bytes = 0;
  for (const Block& block : blocks)
    total_bytes += static_cast<std::int64_t>(block.bytes);
  const std::int32_t workers = pool.size();
  // Two sets of buffers: while worker 0 writes one round of blocks, other workers
  // assemble the next round into the other set. With one worker it does both in turn.
  // A few assemblers keep up with the writes; more would only hold more memory.
  constexpr std::int32_t most_assemblers = 6;
  const std::int32_t per_round = std::clamp<std::int32_t>(workers - 1, 1, most_assemblers);
  std::vector<std::unique_ptr<char[]>> buffers(2 * per_round);
  for (auto& buffer : buffers)
    buffer.reset(new char[block_bytes + short_line]);
  BlockWriter writer(file);
  if (!bom.empty())
    writer.Write(bom.data(), bom.size());

  auto assemble_round = [&](std::int64_t round, std::int32_t slot) {
    const std::int64_t p = round * per_round + slot;
    if (p < count && !blocks[p].direct)
      Assemble(kept, blocks[p], line_end, buffers[(round % 2) * per_round + slot].get());
  };
  // Runs on the calling thread (worker 0), the one the callback may be called on.
  auto write_round = [&](std::int64_t round) {
    for (std::int32_t slot = 0; slot < per_round; ++slot) {
      const std::int64_t p = round * per_round + slot;
      if (p >= count)
        break;
      const bool written =
          blocks[p].direct
              ? WriteDirect(kept, blocks[p], line_end, writer)
              : writer.Write(buffers[(round % 2) * per_round + slot].get(), blocks[p].bytes);
      if (!written)
        return;
      written_bytes += static_cast<std::int64_t>(blocks[p].bytes);
    }
    if (progress)
      progress(written_bytes, total_bytes);
  };

  const std::int64_t rounds = (count + per_round - 1) / per_round;
  if (workers == 1) {
    for (std::int64_t round = 0; round < rounds && writer.written(); ++round) {
      assemble_round(round, 0);
      write_round(round);
    }
    return writer.written();
  }
  for (std::int64_t round = 0; round <= rounds && writer.written(); ++round) {
    pool.Run([&](std::int32_t w) {
      if (w == 0) {
        if (round > 0)
          write_round(round - 1);
      } else if (round < rounds && w <= per_round) {
        assemble_round(round, w - 1);
      }
    });
  }
  return writer.written();
}
