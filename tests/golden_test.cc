// Every document in data/ps converts through the real interpreter, and
// every one in data/pdf through the PDF reader, to exactly the text beside
// it. NAME.ps (or NAME.pdf) gives NAME.txt in ISO Latin-1, which
// is the output in the C locale; an optional NAME.utf8 is its text with
// -utf8. An optional NAME.args holds options (one a line) put before the
// file, and NAME.status the expected exit status when it is not 0.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/run.h"

namespace {

// Each as its folder and name, "ps/accents".
std::vector<std::string> Documents() {
  std::vector<std::string> names;
  for (std::string kind : {"ps", "pdf"})
    for (auto& file : ListDir(DATA_DIR "/" + kind))
      if (file.ends_with("." + kind) && Exists(DATA_DIR "/" + kind + "/" +
                                               file.substr(0, file.size() - kind.size()) + "txt"))
        names.push_back(kind + "/" + file.substr(0, file.size() - kind.size() - 1));
  return names;
}

// The document's own file, by the folder it is in.
std::string DocumentFile(const std::string& base) {
  return base + (base.find("/pdf/") != std::string::npos ? ".pdf" : ".ps");
}

// Runs the fixture with extra options in front, in locale lcAll.
RunResult Convert(const std::string& base, const std::vector<std::string>& options,
                  const std::string& lcAll) {
  std::vector<std::string> argv = {QUILLON};
  argv.insert(argv.end(), options.begin(), options.end());
  std::istringstream args(Exists(base + ".args") ? ReadFile(base + ".args") : "");
  for (std::string a; std::getline(args, a);)
    if (!a.empty()) argv.push_back(a);
  argv.push_back(DocumentFile(base));
  RunOptions o;
  o.env.push_back({"LC_ALL", lcAll});
  return ::Run(argv, o);
}

// Whether text is valid UTF-8, as iconv judges it.
bool ValidUtf8(const std::string& text) {
  RunOptions o;
  o.input = text;
  RunResult r = ::Run({"iconv", "-f", "UTF-8", "-t", "UTF-8"}, o);
  return r.status == 0 && r.out == text;
}

// The first control byte other than newline and form feed, or -1.
int ControlByte(const std::string& text) {
  for (unsigned char b : text)
    if ((b < 0x20 && b != '\n' && b != '\f') || b == 0x7F) return b;
  return -1;
}

class Golden : public testing::TestWithParam<std::string> {
 protected:
  std::string base = std::string(DATA_DIR "/") + GetParam();
  int status = std::stoi(Exists(base + ".status") ? ReadFile(base + ".status") : "0");
};

TEST_P(Golden, TextMatches) {
  RunResult r = Convert(base, {}, "C");
  EXPECT_EQ(ReadFile(base + ".txt"), r.out);
  EXPECT_EQ(status, r.status) << r.err;
  EXPECT_EQ(-1, ControlByte(r.out));
  for (unsigned char b : r.out) EXPECT_FALSE(b >= 0x80 && b < 0xA0) << "C1 control " << int(b);
}

// UTF-8 text is valid, has the same words as Latin-1 (both join by the
// Latin-1 width), and is the expected text where one is given.
TEST_P(Golden, Utf8TextMatches) {
  RunResult r = Convert(base, {"-utf8"}, "C");
  EXPECT_EQ(status, r.status) << r.err;
  EXPECT_TRUE(ValidUtf8(r.out)) << r.out;
  EXPECT_EQ(-1, ControlByte(r.out));
  EXPECT_EQ(Words(ReadFile(base + ".txt")).size(), Words(r.out).size());
  if (Exists(base + ".utf8")) {
    EXPECT_EQ(ReadFile(base + ".utf8"), r.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, Golden, testing::ValuesIn(Documents()),
                         [](const auto& info) {
                           // The PostScript ones by their names alone.
                           std::string n = info.param.starts_with("ps/") ? info.param.substr(3)
                                                                         : info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A wrong data path finds no document: that is a failure, not zero tests.
TEST(Corpus, HasDocuments) { EXPECT_GE(Documents().size(), 10u) << DATA_DIR; }

// Without an option the locale's character set decides; an option applies
// to the files after it, whatever the locale.
TEST(Charset, FollowsTheLocaleAndTheOptions) {
  const std::string base = std::string(DATA_DIR "/ps/isolatin1");
  const std::string latin1 = ReadFile(base + ".txt"), utf8 = ReadFile(base + ".utf8");
  ASSERT_NE(latin1, utf8);
  struct Case {
    std::vector<std::string> options;
    std::string lcAll, text;
  } cases[] = {
      {{}, "C", latin1},
      {{}, "POSIX", latin1},
      {{}, "C.UTF-8", utf8},
      {{}, "xx_XX.UTF-8", utf8},  // a locale the system lacks
      {{}, "xx_XX.ISO-8859-1", latin1},
      {{"-utf8"}, "C", utf8},
      {{"-latin1"}, "C.UTF-8", latin1},
      {{"-LATIN1"}, "C.UTF-8", latin1},
      {{"-latin1", DocumentFile(base), "-utf8"}, "C", latin1 + utf8},
      {{"-utf8", DocumentFile(base), "-latin1"}, "C", utf8 + latin1},
  };
  for (const auto& c : cases) {
    RunResult r = Convert(base, c.options, c.lcAll);
    EXPECT_EQ(0, r.status) << r.err;
    std::string shown = c.lcAll;
    for (const auto& o : c.options) shown += " " + o;
    EXPECT_EQ(c.text, r.out) << shown;
  }
}

}  // namespace
