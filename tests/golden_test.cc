// Every document in data/ps converts through the real interpreter to
// exactly the text beside it. NAME.ps gives NAME.txt; an optional NAME.args
// holds options (one a line) put before the file, and NAME.status the
// expected exit status when it is not 0.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/run.h"

namespace {

std::vector<std::string> Documents() {
  std::vector<std::string> names;
  for (auto& file : ListDir(DATA_DIR "/ps"))
    if (file.size() > 3 && file.ends_with(".ps")) names.push_back(file.substr(0, file.size() - 3));
  return names;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, TextMatches) {
  const std::string base = std::string(DATA_DIR "/ps/") + GetParam();
  std::vector<std::string> argv = {QUILLON};
  std::istringstream args(ReadFile(base + ".args"));
  for (std::string a; std::getline(args, a);)
    if (!a.empty()) argv.push_back(a);
  argv.push_back(base + ".ps");
  std::string status = Exists(base + ".status") ? ReadFile(base + ".status") : "0";
  RunResult r = ::Run(argv);
  EXPECT_EQ(ReadFile(base + ".txt"), r.out);
  EXPECT_EQ(std::stoi(status), r.status) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Documents, Golden, testing::ValuesIn(Documents()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
