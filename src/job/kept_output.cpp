#include "job/kept_output.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Output goes out in pieces of about this size: one system call each, not two a line.
constexpr std::size_t piece_bytes = 1 << 19;

// A run of 64-line words of the kept list whose output is assembled in one buffer; a
// word whose lines alone are larger than a piece is written line by line instead, from
// where the lines stand, so a huge line is never copied.
struct Piece {
  std::int64_t first_word;
  std::int64_t end_word;
  std::size_t bytes;
  bool direct;
};

// Writes until one write fails; from then on it writes nothing more.
class PieceWriter {
 public:
  explicit PieceWriter(OutputFile& file) : file_(file) {}

  bool Write(const char* bytes, std::size_t size) {
    written_ = written_ && file_.Write(bytes, size);
    return written_;
  }
  bool written() const { return written_; }

 private:
  OutputFile& file_;
  bool written_ = true;
};

// The output bytes of each word of the kept list, then the words cut into pieces.
std::vector<Piece> CutIntoPieces(const KeptList& kept, WorkerPool& pool) {
  const LineStorage& lines = kept.storage();
  const std::int64_t words = kept.Words();
  std::vector<std::size_t> word_bytes(words);
  const std::int32_t workers = pool.size();
  pool.Run([&](std::int32_t w) {
    for (std::int64_t k = PieceBegin(words, workers, w); k < PieceBegin(words, workers, w + 1);
         ++k) {
      std::size_t bytes = 0;
      kept.ForEach(k, k + 1, [&](std::int32_t line) { bytes += lines.Line(line).size() + 2; });
      word_bytes[k] = bytes;
    }
  });
  std::vector<Piece> pieces;
  Piece piece{0, 0, 0, false};
  for (std::int64_t k = 0; k < words; ++k) {
    if (word_bytes[k] > piece_bytes) {
      if (piece.bytes > 0)
        pieces.push_back(piece);
      pieces.push_back({k, k + 1, word_bytes[k], true});
      piece = {k + 1, k + 1, 0, false};
      continue;
    }
    if (piece.bytes + word_bytes[k] > piece_bytes) {
      pieces.push_back(piece);
      piece = {k, k, 0, false};
    }
    piece.end_word = k + 1;
    piece.bytes += word_bytes[k];
  }
  if (piece.bytes > 0)
    pieces.push_back(piece);
  return pieces;
}

// Room after a piece's bytes in its buffer, for the copies of short lines below.
constexpr std::size_t short_line = 16;

// A short line, as most are, is copied as a whole block of short_line bytes, which takes
// no call: what it copies past the line's end is overwritten next, or lies in the
// buffer's room. It never reads past the end of the text.
void Assemble(const KeptList& kept, const Piece& piece, char* out) {
  const LineStorage& lines = kept.storage();
  const char* const text_end = lines.text.data() + lines.text.size();
  kept.ForEach(piece.first_word, piece.end_word, [&](std::int32_t line) {
    const std::string_view text = lines.Line(line);
    if (text.size() <= short_line && text_end - text.data() >= std::ptrdiff_t{short_line})
      std::memcpy(out, text.data(), short_line);
    else
      std::memcpy(out, text.data(), text.size());
    out += text.size();
    *out++ = '\r';
    *out++ = '\n';
  });
}

bool WriteDirect(const KeptList& kept, const Piece& piece, PieceWriter& writer) {
  const LineStorage& lines = kept.storage();
  bool written = true;
  kept.ForEach(piece.first_word, piece.end_word, [&](std::int32_t line) {
    const std::string_view text = lines.Line(line);
    written = written && writer.Write(text.data(), text.size()) && writer.Write("\r\n", 2);
  });
  return written;
}

}  // namespace

bool WriteKeptLines(const KeptList& kept, OutputFile& file, WorkerPool& pool) {
  const std::vector<Piece> pieces = CutIntoPieces(kept, pool);
  const auto count = static_cast<std::int64_t>(pieces.size());
  const std::int32_t workers = pool.size();
  // Two sets of buffers: while worker 0 writes one round of pieces, other workers
  // assemble the next round into the other set. With one worker it does both in turn.
  // A few assemblers keep up with the writes; more would only hold more memory.
  constexpr std::int32_t most_assemblers = 6;
  const std::int32_t per_round = std::clamp<std::int32_t>(workers - 1, 1, most_assemblers);
  std::vector<std::unique_ptr<char[]>> buffers(2 * per_round);
  for (auto& buffer : buffers)
    buffer.reset(new char[piece_bytes + short_line]);
  PieceWriter writer(file);

  auto assemble_round = [&](std::int64_t round, std::int32_t slot) {
    const std::int64_t p = round * per_round + slot;
    if (p < count && !pieces[p].direct)
      Assemble(kept, pieces[p], buffers[(round % 2) * per_round + slot].get());
  };
  auto write_round = [&](std::int64_t round) {
    for (std::int32_t slot = 0; slot < per_round; ++slot) {
      const std::int64_t p = round * per_round + slot;
      if (p >= count)
        return;
      const bool written =
          pieces[p].direct
              ? WriteDirect(kept, pieces[p], writer)
              : writer.Write(buffers[(round % 2) * per_round + slot].get(), pieces[p].bytes);
      if (!written)
        return;
    }
  };

  const std::int64_t rounds = (count + per_round - 1) / per_round;
  if (workers == 1) {
    for (std::int64_t round = 0; round < rounds && writer.written();
         ++round) {
      assemble_round(round, 0);
      write_round(round);
    }
    return writer.written();
  }
  for (std::int64_t round = 0; round <= rounds && writer.written();
       ++round) {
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
