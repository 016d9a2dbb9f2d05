// The file's bytes as several readers bring them in: the bytes that count as there are
// always the first ones, whatever order the blocks come in, and a block that came short
// or failed ends them.
#include "job/arriving_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "base/thread_start_hook.h"
#include "files/file_access.h"

namespace {

constexpr std::int64_t mib = 1 << 20;

// A 10 MiB file in blocks of 4 MiB whose first block comes only after the second, and
// whose second block may come short or fail.
class LateFirstBlock final : public InputFile {
 public:
  enum class Second { whole, short_of_it, fails };
  explicit LateFirstBlock(Second second) : second_(second), bytes_(10 * mib, '\0') {
    for (std::size_t i = 0; i < bytes_.size(); ++i)
      bytes_[i] = static_cast<char>('a' + i % 26);
  }

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) override {
    if (offset == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      second_read_.wait(lock, [&] { return second_done_; });
    }
    std::int64_t got = std::min<std::int64_t>(size, Size() - offset);
    if (offset >= 4 * mib && offset < 8 * mib && second_ != Second::whole)
      got = second_ == Second::fails ? -1 : std::min<std::int64_t>(got, mib);
    if (got > 0)
      std::memcpy(bytes, bytes_.data() + offset, static_cast<std::size_t>(got));
    if (offset == 4 * mib || offset == 5 * mib) {
      std::lock_guard<std::mutex> lock(mutex_);
      second_done_ = true;
      second_read_.notify_all();
    }
    return second_ == Second::short_of_it && offset == 5 * mib ? 0 : got;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  const Second second_;
  std::string bytes_;
  std::mutex mutex_;
  std::condition_variable second_read_;
  bool second_done_ = false;
};

ArrivingText::State ReadToTheEnd(ArrivingText& arriving, std::size_t& least_seen) {
  ArrivingText::State state = arriving.WaitBeyond(0);
  least_seen = state.arrived;
  while (!state.ended)
    state = arriving.WaitBeyond(state.arrived);
  return state;
}

TEST(ArrivingTextTest, TheFirstBytesCountWhateverOrderTheBlocksCome) {
  const struct {
    const char* name;
    LateFirstBlock::Second second;
    std::size_t arrived;
    bool failed;
  } cases[] = {
      {"every block whole", LateFirstBlock::Second::whole, 10 * mib, false},
      {"the second block came short", LateFirstBlock::Second::short_of_it, 5 * mib, false},
      {"the second block failed", LateFirstBlock::Second::fails, 4 * mib, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LateFirstBlock input(c.second);
    ByteBuffer buffer;
    std::size_t least_seen = 0;
    ArrivingText::State state{};
    {
      ArrivingText arriving(input, buffer, 3);
      state = ReadToTheEnd(arriving, least_seen);
    }
    // Nothing counts before the first block is there, though the second came first.
    EXPECT_GE(least_seen, static_cast<std::size_t>(4 * mib));
    EXPECT_EQ(state.arrived, c.arrived);
    EXPECT_EQ(state.failed, c.failed);
    ASSERT_EQ(buffer.size(), input.bytes().size());
    EXPECT_EQ(std::memcmp(buffer.data(), input.bytes().data(), state.arrived), 0);
  }
}

thread_local bool ran_the_hook = false;

// A file that counts the reads made on threads that did not run the start hook first.
class HookedReads final : public InputFile {
 public:
  std::int64_t Size() const override { return 9 * mib; }
  std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) override {
    if (!ran_the_hook)
      ++unhooked;
    const std::int64_t got = std::min(size, Size() - offset);
    std::memset(bytes, 'a', static_cast<std::size_t>(got));
    return got;
  }
  std::atomic<int> unhooked{0};
};

// The readers are helpers of the job like the pool's workers: each runs the start hook,
// which lowers its priority in the program, before it reads.
TEST(ArrivingTextTest, EveryReaderRunsTheStartHookFirst) {
  SetThreadStartHook([] { ran_the_hook = true; });
  HookedReads input;
  ByteBuffer buffer;
  {
    ArrivingText arriving(input, buffer, 3);
    std::size_t least_seen = 0;
    EXPECT_FALSE(ReadToTheEnd(arriving, least_seen).failed);
  }
  SetThreadStartHook(nullptr);
  EXPECT_EQ(input.unhooked.load(), 0);
}

}  // namespace
