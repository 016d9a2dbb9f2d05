// Runs a fuzz target over its seed corpus and its regression cases as an ordinary test,
// so that every kept input runs with the other tests. A finding aborts the run, naming
// the input (the test then leaves no report, which counts as a failure).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

std::vector<std::filesystem::path> Inputs() {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {TXTDEDUP_FUZZ_CORPUS, TXTDEDUP_FUZZ_REGRESSIONS}) {
    if (!std::filesystem::is_directory(folder))
      continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(FuzzReplay, EveryKeptInputPasses) {
  const std::vector<std::filesystem::path> inputs = Inputs();
  ASSERT_FALSE(inputs.empty()) << "no seed corpus in " << TXTDEDUP_FUZZ_CORPUS;
  for (const std::filesystem::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::string name = path.string();
    fuzz_input_name = name.c_str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  fuzz_input_name = nullptr;
  RecordProperty("inputs", static_cast<int>(inputs.size()));
}

}  // namespace
