// The benchmark tool prints the job's GBK log as UTF-8 on a UTF-8 terminal and as it is
// elsewhere, keeps the input's path as the command line gave it, and leaves the output
// file's bytes alone; its figures keep the shape that people and scripts read.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/test_files.h"
#include "texts/program_texts.h"

namespace {

// The tool's standard output, run under the locale `lc_all`.
std::string RunBench(const std::string& lc_all, const std::string& path) {
  const std::string command = "LC_ALL=" + lc_all + " '" TXTDEDUP_BENCH "' '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "";
  const std::string out = ReadAll(pipe);
  EXPECT_EQ(pclose(pipe), 0);
  return out;
}

TEST(BenchLog, PrintsInTheTerminalsEncoding) {
  // Named in UTF-8, as a UTF-8 system names it; the literals below are UTF-8 for the
  // same reason, where the program's own are GBK.
  const std::string folder = u8"bench_log_词表";
  const std::string path = folder + u8"/常用词.txt";
  MakeFolder(folder);
  struct Case {
    const char* locale;
    std::string file_read;   // the log's line for texts::file_read
    std::string write_done;  // and for the end, which repeats the path
  };
  const Case cases[] = {
      {"C.UTF-8", u8" -文件读入完成...\r\n", u8" -文件写出完成 - " + path + u8"_OK.txt...\r\n"},
      {"C", std::string(" -") + texts::file_read + "\r\n",
       std::string(" -") + texts::write_done + path + "_OK.txt...\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    WriteFileBytes(path, "b\r\n\xB4\xCA\r\nb\r\n");
    const std::string out = RunBench(c.locale, path);
    EXPECT_NE(out.find(c.file_read), std::string::npos) << out;
    EXPECT_NE(out.find(c.write_done), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), "b\r\n\xB4\xCA\r\n");

    const std::string figures = out.substr(out.find("----\n") + 5);
    const std::regex shape(
        "((read|split|filter|write|job) +[0-9]+\\.[0-9] ms +([0-9]+\\.[0-9]|-) MB/s\n){5}"
        "peak +[0-9]+\\.[0-9] MiB\n");
    EXPECT_TRUE(std::regex_match(figures, shape)) << figures;
    RemoveFile(path + "_OK.txt");
  }
  RemoveFile(path);
  RemoveFolder(folder);
}

}  // namespace
