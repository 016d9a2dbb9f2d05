// Test helpers for files named by ANSI paths: on Windows through the ANSI calls,
// elsewhere through POSIX. AnsiPath turns the program's UTF-8 paths into that form.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A Unix path as this platform names it: on Windows (under Wine) on drive Z:, which maps
// the Unix root.
inline std::string PlatformPath(std::string unix_path) {
#ifdef _WIN32
  if (!unix_path.empty() && unix_path[0] == '/')
    unix_path = "Z:" + unix_path;
  for (char& c : unix_path) {
    if (c == '/')
      c = '\\';
  }
#endif
  return unix_path;
}

// A UTF-8 path, as the program names files, in the form these helpers take: the ANSI code
// page's on Windows, the same bytes elsewhere.
inline std::string AnsiPath(const std::string& utf8) {
#ifdef _WIN32
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(units, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  ansi.resize(ansi.empty() ? 0 : ansi.size() - 1);  // without the NUL
  return ansi;
#else
  return utf8;
#endif
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Everything left to read from `file` (a file or a pipe).
inline std::string ReadAll(std::FILE* file) {
  std::string bytes;
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    bytes.append(block, got);
  }
  return bytes;
}

inline const std::string missing_file = "<missing>";

// The file's bytes, or missing_file when it cannot be opened.
inline std::string ReadFileBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return missing_file;
  std::string bytes = ReadAll(file);
  std::fclose(file);
  return bytes;
}

inline bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr)
    std::fclose(file);
  return file != nullptr;
}

inline void RemoveFile(const std::string& path) {
  std::remove(path.c_str());
}

inline void MakeFolder(const std::string& path) {
#ifdef _WIN32
  CreateDirectoryA(path.c_str(), nullptr);
#else
  mkdir(path.c_str(), 0777);
#endif
}

inline bool FolderExists(const std::string& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

inline void RemoveFolder(const std::string& path) {
#ifdef _WIN32
  RemoveDirectoryA(path.c_str());
#else
  rmdir(path.c_str());
#endif
}

// The names in `folder` that begin with `start`, folders included.
inline std::vector<std::string> NamesIn(const std::string& folder, const std::string& start) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((folder + "\\" + start + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do {
    names.push_back(entry.cFileName);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
#else
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (std::string(entry->d_name).compare(0, start.size(), start) == 0)
        names.push_back(entry->d_name);
    }
    closedir(listing);
  }
#endif
  return names;
}

// The job's temporary files in the folder of `path` (named as the README says), whoever
// left them.
inline std::vector<std::string> TemporaryFilesBeside(const std::string& path) {
  const std::size_t leaf = path.find_last_of("\\/");
  return NamesIn(leaf == std::string::npos ? "." : path.substr(0, leaf), "~TD");
}
