// The folders of src/ depend on each other one way only, as the table below lists: each
// of base, files, lines, filter, partition, job, run, launch, window and app on those
// before it; cipher and texts on nothing, texts included by run and the Win32 folders.
// The libraries link that way, but a header included against it would only fail at
// link time, if at all; this test fails on the #include itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// What each folder of src/ may include besides itself.
const Graph allowed = {
    {"base", {}},
    {"cipher", {}},
    {"texts", {}},
    {"files", {"base"}},
    {"lines", {"files", "base"}},
    {"filter", {"lines", "files", "base"}},
    {"partition", {"filter", "lines", "files", "base"}},
    {"job", {"partition", "filter", "lines", "files", "base"}},
    {"run", {"job", "partition", "filter", "lines", "files", "base", "texts"}},
    {"launch", {"run", "job", "partition", "filter", "lines", "files", "base", "texts"}},
    {"window",
     {"launch", "run", "job", "partition", "filter", "lines", "files", "base", "cipher", "texts"}},
    {"app",
     {"window", "launch", "run", "job", "partition", "filter", "lines", "files", "base", "cipher",
      "texts"}},
};

// The folder of src/ that a quoted include names: "folder/name.h" from src/, or a path
// relative to the including file. Empty for a file outside src/ (a generated header).
std::string IncludedFolder(const fs::path& root, const fs::path& file, const std::string& name) {
  for (const fs::path& candidate : {root / name, file.parent_path() / name}) {
    if (!fs::exists(candidate))
      continue;
    const fs::path inside = fs::relative(fs::weakly_canonical(candidate), fs::canonical(root));
    if (!inside.empty() && *inside.begin() != "..")
      return inside.begin()->string();
  }
  return "";
}

// "path:line includes name" for every quoted include of a file under root that the
// graph does not allow.
std::vector<std::string> WrongIncludes(const fs::path& root, const Graph& graph) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> wrong;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file())
      continue;
    const fs::path file = entry.path();
    const std::string folder = fs::relative(file, root).begin()->string();
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line))
        continue;
      const std::string target = IncludedFolder(root, file, match[1]);
      const auto permitted = graph.find(folder);
      if (target.empty() || target == folder ||
          (permitted != graph.end() && permitted->second.count(target) != 0)) {
        continue;
      }
      wrong.push_back(fs::relative(file, root).generic_string() + ":" + std::to_string(number) +
                      " includes " + match[1].str());
    }
  }
  return wrong;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(IncludeGraphTest, EveryFolderOfSrcHasItsPlaceInTheGraph) {
  for (const fs::directory_entry& entry : fs::directory_iterator(TXTDEDUP_SOURCE_DIR "/src")) {
    if (entry.is_directory()) {
      EXPECT_EQ(allowed.count(entry.path().filename().string()), 1u) << entry.path();
    }
  }
}

TEST(IncludeGraphTest, SrcIncludesOnlyAlongTheGraph) {
  for (const std::string& wrong : WrongIncludes(TXTDEDUP_SOURCE_DIR "/src", allowed))
    ADD_FAILURE() << wrong;
}

// The check itself, on a small tree: only the includes against the graph are reported,
// whichever way they are written.
TEST(IncludeGraphTest, ReportsIncludesAgainstTheGraph) {
  const fs::path root = fs::temp_directory_path() / "txtdedup_include_graph_test";
  fs::remove_all(root);
  WriteFile(root / "filter/a.h", "#pragma once\n");
  WriteFile(root / "job/b.h", "#pragma once\n");
  WriteFile(root / "filter/a.cpp",
            "#include \"filter/a.h\"\n"        // its own folder
            "#include \"a.h\"\n"               // beside it
            "#include <vector>\n"              // the system's
            "#include \"generated.h\"\n"       // not in the tree
            "#include \"job/b.h\"\n"           // against the graph
            "  #  include \"../job/b.h\"\n");  // the same, relative
  WriteFile(root / "job/b.cpp", "#include \"filter/a.h\"\n");
  const Graph graph = {{"filter", {}}, {"job", {"filter"}}};
  EXPECT_EQ(WrongIncludes(root, graph),
            (std::vector<std::string>{"filter/a.cpp:5 includes job/b.h",
                                      "filter/a.cpp:6 includes ../job/b.h"}));
  fs::remove_all(root);
}

}  // namespace
