// What the stress tests share: where their files go, the figures they report, and the
// counters Linux keeps of a process, read through /proc, which Wine also shows to Windows
// programs (as drive Z:). Wine's own memory counters of a process stay near zero, so
// these are the only trustworthy figures under it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

// A folder named by an environment variable (a Unix path), or "" when it is not set.
inline std::string FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : PlatformPath(value);
}

// Where the stress files go: TXTDEDUP_STRESS_DIR, else the current directory.
inline std::string StressFolder() {
  const std::string folder = FolderFromEnvironment("TXTDEDUP_STRESS_DIR");
  return folder.empty() ? std::string(".") : folder;
}

inline std::string Separator() {
#ifdef _WIN32
  return "\\";
#else
  return "/";
#endif
}

// One figure of a stress case: printed for the run's summary and kept in the report.
inline void ReportFigure(const std::string& name, const std::string& value) {
  std::printf("[ figure   ] %s: %s\n", name.c_str(), value.c_str());
  std::fflush(stdout);
  testing::Test::RecordProperty(name, value);
}

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

inline std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
  return text;
}

// The process's memory and reading, as Linux counts them.
struct ProcessCounters {
  std::uint64_t resident = 0;       // VmRSS
  std::uint64_t anonymous = 0;      // RssAnon: the heap's share of it
  std::uint64_t peak_resident = 0;  // VmHWM
  std::uint64_t peak_virtual = 0;   // VmPeak
  std::uint64_t read_bytes = 0;     // rchar: bytes the process read, from any file
  std::uint64_t written_bytes = 0;  // wchar: bytes it wrote, to any file
  std::uint64_t virtual_size = 0;   // VmSize
  bool valid = false;
};

#ifdef _WIN32
// The Linux process id of the newest running Wine process of this Wine prefix whose
// program file has the name of `program` (a path), or "" when there is none. Wine's
// process ids are its own.
inline std::string LinuxProcessOf(const std::string& program) {
  auto name_of = [](const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  const std::string wanted = name_of(program);
  const char* prefix = std::getenv("WINEPREFIX");
  const std::string prefix_entry = std::string("WINEPREFIX=") + (prefix ? prefix : "");
  std::string found;
  unsigned long long found_start = 0;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE)
    return found;
  do {
    const std::string pid = entry.cFileName;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string folder = "Z:\\proc\\" + pid + "\\";
    const std::string command = ReadFileBytes(folder + "cmdline");
    if (name_of(command.substr(0, command.find('\0'))) != wanted)
      continue;
    const std::string environment = ReadFileBytes(folder + "environ");
    if (prefix != nullptr && environment.find(prefix_entry + '\0') == std::string::npos)
      continue;
    // Field 22 of stat, counted after the parenthesised name, is the start time.
    const std::string stat = ReadFileBytes(folder + "stat");
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos)
      continue;
    for (int field = 2; field < 22 && at != std::string::npos; ++field)
      at = stat.find(' ', at + 1);
    if (at == std::string::npos)
      continue;
    const unsigned long long start = std::strtoull(stat.c_str() + at + 1, nullptr, 10);
    if (found.empty() || start > found_start) {
      found = pid;
      found_start = start;
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}
#endif

// This process as /proc names it. Under Wine not "self": there the Wine server opens the
// files, so /proc/self would be the server.
inline std::string ThisProcess() {
#ifdef _WIN32
  static const std::string process = [] {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    return LinuxProcessOf(program);
  }();
  return process;
#else
  return "self";
#endif
}

// `process` is a Linux process id, or "self".
inline ProcessCounters ReadProcessCounters(const std::string& process = ThisProcess()) {
  ProcessCounters counters;
  const std::string folder = PlatformPath("/proc/" + process + "/");
  auto value_of = [](const std::string& text, const char* key) -> std::uint64_t {
    const std::size_t at = text.find(key);
    return at == std::string::npos
               ? 0
               : std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
  };
  const std::string status = ReadFileBytes(folder + "status");
  const std::string io = ReadFileBytes(folder + "io");
  counters.valid = status != missing_file;
  counters.resident = value_of(status, "VmRSS:") * 1024;
  counters.anonymous = value_of(status, "RssAnon:") * 1024;
  counters.peak_resident = value_of(status, "VmHWM:") * 1024;
  counters.peak_virtual = value_of(status, "VmPeak:") * 1024;
  counters.read_bytes = value_of(io, "rchar:");
  counters.written_bytes = value_of(io, "wchar:");
  counters.virtual_size = value_of(status, "VmSize:") * 1024;
  return counters;
}

// Appends to a file through a large buffer.
class FileWriter {
 public:
  explicit FileWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    buffer_.reserve(block_size);
  }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter() { Close(); }

  bool valid() const { return file_ != nullptr; }
  void Append(const char* bytes, std::size_t size) {
    buffer_.append(bytes, size);
    written_ += size;
    if (buffer_.size() >= block_size)
      Drain();
  }
  void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
  std::uint64_t written() const { return written_; }
  bool Close() {
    if (file_ == nullptr)
      return true;
    Drain();
    const bool closed = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return closed;
  }

 private:
  void Drain() {
    ok_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() && ok_;
    buffer_.clear();
  }
  static constexpr std::size_t block_size = 4 << 20;
  std::FILE* file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

// Lines that are all different, "<word>NNNNNNNNNN" with CR LF, until the file has at least
// `size` bytes; returns how many it has. The output of such a file is the file itself.
inline std::uint64_t WriteDistinctLines(const std::string& path, std::uint64_t size,
                                        const char* word = "line") {
  FileWriter writer(path);
  char line[64];
  for (std::uint64_t i = 0; writer.valid() && writer.written() < size; ++i) {
    const int length =
        std::snprintf(line, sizeof line, "%s%010llu\r\n", word, static_cast<unsigned long long>(i));
    writer.Append(line, static_cast<std::size_t>(length));
  }
  const bool opened = writer.valid();
  return writer.Close() && opened ? writer.written() : 0;
}

// 0 for a missing file.
inline std::uint64_t FileSize(const std::string& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
#endif
}

// True when `file` holds exactly the first `length` bytes of `other` (all of it when
// `length` is left out).
inline bool FileEqualsStartOf(const std::string& file, const std::string& other,
                              std::uint64_t length = ~0ull) {
  if (length == ~0ull)
    length = FileSize(other);
  if (FileSize(file) != length)
    return false;
  std::FILE* a = std::fopen(file.c_str(), "rb");
  std::FILE* b = std::fopen(other.c_str(), "rb");
  bool equal = a != nullptr && b != nullptr;
  std::vector<char> block_a(1 << 20), block_b(1 << 20);
  while (equal && length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20));
    const std::size_t got_a = std::fread(block_a.data(), 1, want, a);
    const std::size_t got_b = std::fread(block_b.data(), 1, want, b);
    equal =
        got_a == want && got_b == want && std::memcmp(block_a.data(), block_b.data(), want) == 0;
    length -= want;
  }
  if (a != nullptr)
    std::fclose(a);
  if (b != nullptr)
    std::fclose(b);
  return equal;
}
