#include "lines/split_text.h"

#include "base/large_pages.h"
#include "base/sse2.h"
#include "base/worker_pool.h"
#include "lines/find_byte.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

bool IsLeadByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// True when `position` begins a character. A byte below 0x80 always ends a character
// (it is one, or the second byte of one), and from there bytes of 0x80 or above pair
// up, so an odd run of them just before `position` ends in a first byte whose second
// byte is at `position`. The run never reaches back past the text's beginning, which
// begins one.
bool BeginsCharacter(const char* text, std::size_t position) {
  std::size_t run = 0;
  while (position - run > 0 && IsLeadByte(text[position - run - 1]))
    ++run;
  return run % 2 == 0;
}

// Compared here rather than by memcmp: a separator is a byte or two.
bool SameBytes(const char* a, const char* b, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (a[k] != b[k])
      return false;
  }
  return true;
}

// The scan for the separators that begin in [from, to), jumping from one candidate to
// the next. Under the two-byte rule each found one stands where a scan one character at
// a time would find it: a separator that cannot overlap itself is found wherever a
// character begins with it, and whether one begins there depends only on the bytes just
// before, so pieces and steps can be searched apart. One copy for each rule, so the
// scan itself tests nothing more.
// The ends go to `ends` by push_back; returns whether the two-byte rule would pass over
// any separator.
template <SplitRule rule, typename Ends>
bool SplitBySearch(const char* text, std::size_t size, std::string_view separator, std::size_t from,
                   std::size_t to, Ends& ends) {
  const std::size_t length = separator.size();
  if (size < length)
    return false;
  const std::size_t last = std::min(to, size - length + 1);  // past the last candidate
  // The search goes for the separator's first byte that is not zero: UTF-16 text is full
  // of zero bytes.
  const std::size_t key = std::min(separator.find_first_not_of('\0'), length - 1);
  const char key_byte = separator[key];
  bool hides_one = false;
  while (from < last) {
    const char* hit = FindByteNear(text + from + key, text + last + key, key_byte);
    if (hit == nullptr)
      break;
    const std::size_t q = hit - text - key;
    bool counts = SameBytes(text + q, separator.data(), length);
    if (rule == SplitRule::two_byte) {
      counts = counts && BeginsCharacter(text, q);
    } else if (rule == SplitRule::whole_units) {
      counts = counts && q % 2 == 0;
    } else if (rule == SplitRule::two_byte_unless_utf8) {
      // One hidden separator is enough to make the text's encoding matter.
      hides_one = hides_one || (counts && !BeginsCharacter(text, q));
    }
    if (counts) {
      from = q + length;
      ends.push_back(from);
    } else {
      from = q + 1;
    }
  }
  return hides_one;
}

template <typename Ends>
bool SplitBySearch(const char* text, std::size_t size, std::string_view separator, SplitRule rule,
                   std::size_t from, std::size_t to, Ends& ends) {
  switch (rule) {
    case SplitRule::two_byte:
      return SplitBySearch<SplitRule::two_byte>(text, size, separator, from, to, ends);
    case SplitRule::every_separator:
      return SplitBySearch<SplitRule::every_separator>(text, size, separator, from, to, ends);
    case SplitRule::whole_units:
      return SplitBySearch<SplitRule::whole_units>(text, size, separator, from, to, ends);
    case SplitRule::two_byte_unless_utf8:
      return SplitBySearch<SplitRule::two_byte_unless_utf8>(text, size, separator, from, to, ends);
  }
  return false;
}

// How many separators of two bytes (CR LF) begin in [from, to), 16 bytes at a time where
// the processor has SSE2: as many as the search finds there, since such a separator
// cannot overlap itself. The byte after `to` is there to look at.
std::int64_t CountPairs(const char* text, std::size_t from, std::size_t to, char first,
                        char second) {
  std::int64_t count = 0;
#ifdef TXTDEDUP_SSE2
  const __m128i firsts = _mm_set1_epi8(first);
  const __m128i seconds = _mm_set1_epi8(second);
  const __m128i zero = _mm_setzero_si128();
  while (to - from >= 16) {
    // Each byte lane counts the pairs at its place, at most 255 of them.
    __m128i lanes = zero;
    for (int k = 0; k < 255 && to - from >= 16; ++k, from += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + 1));
      const __m128i pairs =
          _mm_and_si128(_mm_cmpeq_epi8(here, firsts), _mm_cmpeq_epi8(next, seconds));
      lanes = _mm_sub_epi8(lanes, pairs);  // a pair compares as -1
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);  // the lanes' sum in each half
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; from < to; ++from)
    count += text[from] == first && text[from + 1] == second ? 1 : 0;
  return count;
}

// Counts the ends the search finds.
struct EndCount {
  std::int64_t count = 0;

  void push_back(std::size_t) { ++count; }
};

// Writes the ends the search finds from `at` on, each moved by `offset`, into room that
// is there already: their low bits, as the starts keep them.
struct EndsAt {
  std::uint32_t* at;
  std::size_t offset;

  void push_back(std::size_t end) { *at++ = static_cast<std::uint32_t>(end + offset); }
};

}  // namespace

std::int64_t LineSplitter::MostLines(std::size_t bytes, std::string_view separator) {
  return static_cast<std::int64_t>(bytes / separator.size()) + 1;
}

LineSplitter::LineSplitter(LineStorage& storage, std::size_t begin, std::size_t most_end,
                           std::string_view separator, SplitRule rule)
    : storage_(storage), begin_(begin), most_end_(most_end), separator_(separator), rule_(rule) {
  assert(!separator.empty() && !IsLeadByte(separator[0]));
  storage.separator_length = static_cast<std::uint32_t>(separator.size());
  storage.line_count = 0;
  // Room for the most lines the text can hold; memory is committed as lines are found,
  // so the memory taken follows them.
  const std::int64_t most = MostLines(most_end > begin ? most_end - begin : 0, separator) + 1;
  storage.starts = ReservedArray<std::uint32_t>(most);
  // The filter reads the starts at random.
  PreferLargePages(storage.starts.data(), static_cast<std::size_t>(most) * sizeof(std::uint32_t));
  storage.starts.Grow(1);
  storage.starts[0] = static_cast<std::uint32_t>(begin);
  // The last start stands a separator past the text's end.
  storage.wraps = StartWraps(most_end + separator.size() + 1);
}

void LineSplitter::Split(std::size_t available, WorkerPool& pool) {
  if (available <= begin_)
    return;
  const std::size_t length = separator_.size();
  const std::size_t size = available - begin_;
  if (size < length)
    return;
  const std::size_t last = size - length + 1;  // past the last candidate that is all there
  // No step takes starts on both sides of a multiple of 4 GiB, so that the wraps reached
  // before a step give the high bits of every start it finds.
  while (next_ < last) {
    for (; wraps_reached_ < storage_.wraps.Count() && next_ >= WrapCandidate(wraps_reached_);
         ++wraps_reached_)
      storage_.wraps.Reach(wraps_reached_, storage_.line_count + 1);
    const std::size_t to = wraps_reached_ < storage_.wraps.Count()
                               ? std::min(last, WrapCandidate(wraps_reached_))
                               : last;
    SplitWithinWrap(size, to, available >= most_end_ && to == last, pool);
  }
}

std::size_t LineSplitter::WrapPosition(std::int32_t wrap) {
  return (static_cast<std::size_t>(wrap) + 1) << StartWraps::low_bits;
}

std::size_t LineSplitter::WrapCandidate(std::int32_t wrap) const {
  // A separator found at this candidate or later ends at the wrap's position or past it.
  return WrapPosition(wrap) - separator_.size() - begin_;
}

// Each piece counts its separators, so that each knows where its lines go among the
// starts, then finds them and writes them there: a step needs no scratch beside the
// filter's tables.
void LineSplitter::SplitWithinWrap(std::size_t size, std::size_t last, bool final_step,
                                   WorkerPool& pool) {
  // Small increments are not worth a second worker.
  constexpr std::size_t least_piece = 256 << 10;
  const auto pieces = static_cast<std::int32_t>(
      std::clamp<std::size_t>((last - next_) / least_piece, 1, pool.size()));
  std::vector<std::int64_t> first(pieces + 1, storage_.line_count + 1);
  CountPieces(size, last, first, pool);
  for (std::int32_t w = 0; w < pieces; ++w)
    first[w + 1] += first[w];
  // Grown before the workers write, in place (see LineStorage). With the text's last
  // byte there, only the last line's start may follow.
  if (final_step)
    storage_.starts.GrowToFinalSize(first[pieces] + 1);
  else
    storage_.starts.Grow(first[pieces]);
  WritePieces(size, last, first, pool);
  if (first[pieces] > first[0])
    last_end_ = storage_.Start(first[pieces] - 1) - begin_;
  storage_.line_count = first[pieces] - 1;
  next_ = std::max<std::size_t>(last, last_end_);
}

std::size_t LineSplitter::PieceStart(std::size_t last, std::int32_t pieces,
                                     std::int32_t piece) const {
  return next_ + PieceBegin(last - next_, pieces, piece);
}

void LineSplitter::CountPieces(std::size_t size, std::size_t last, std::vector<std::int64_t>& first,
                               WorkerPool& pool) const {
  const char* bytes = storage_.text.data() + begin_;
  const auto pieces = static_cast<std::int32_t>(first.size() - 1);
  pool.Run([&](std::int32_t w) {
    if (w >= pieces)
      return;
    const std::size_t from = PieceStart(last, pieces, w), to = PieceStart(last, pieces, w + 1);
    // Under the rules that take every CR LF, a count of the pairs is enough; the others
    // count by the search, which passes over what they pass over.
    if (separator_.size() == 2 &&
        (rule_ == SplitRule::every_separator || rule_ == SplitRule::two_byte_unless_utf8)) {
      first[w + 1] = CountPairs(bytes, from, to, separator_[0], separator_[1]);
      return;
    }
    EndCount count;
    SplitBySearch(bytes, size, separator_, rule_, from, to, count);
    first[w + 1] = count.count;
  });
}

void LineSplitter::WritePieces(std::size_t size, std::size_t last,
                               const std::vector<std::int64_t>& first, WorkerPool& pool) {
  const char* bytes = storage_.text.data() + begin_;
  const auto pieces = static_cast<std::int32_t>(first.size() - 1);
  std::uint32_t* starts = storage_.starts.data();
  std::vector<char> hides(pieces, 0);
  pool.Run([&](std::int32_t w) {
    if (w >= pieces)
      return;
    EndsAt ends{starts + first[w], begin_};
    hides[w] = SplitBySearch(bytes, size, separator_, rule_, PieceStart(last, pieces, w),
                             PieceStart(last, pieces, w + 1), ends);
    assert(ends.at == starts + first[w + 1]);
  });
  hides_one_ = hides_one_ || std::find(hides.begin(), hides.end(), 1) != hides.end();
}

void LineSplitter::Finish(std::size_t end) {
  // The bytes after the last separator make the last line, if there are any; the start
  // after it stands where a separator would begin past the end.
  if (end > begin_ + last_end_) {
    const std::size_t start = end + separator_.size();
    for (; wraps_reached_ < storage_.wraps.Count() && start >= WrapPosition(wraps_reached_);
         ++wraps_reached_)
      storage_.wraps.Reach(wraps_reached_, storage_.line_count + 1);
    storage_.starts.Grow(storage_.line_count + 2);
    storage_.starts[storage_.line_count + 1] = static_cast<std::uint32_t>(start);
    ++storage_.line_count;
  }
}

LineList SplitText(ByteBuffer text, std::size_t begin, std::string_view separator, SplitRule rule,
                   WorkerPool& pool) {
  auto storage = std::make_shared<LineStorage>();
  const std::size_t end = text.size();
  storage->text = std::move(text);
  LineSplitter splitter(*storage, begin, end, separator, rule);
  splitter.Split(end, pool);
  splitter.Finish(end);
  return LineList(std::move(storage));
}
