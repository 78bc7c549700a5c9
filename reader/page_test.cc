// The page stage, writing into memory.
#include "reader/page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Memory {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  std::string Text() {
    std::fflush(out);
    return std::string(buf, len);
  }
  ~Memory() {
    std::fclose(out);
    std::free(buf);
  }
};

TEST(PageStage, WordsSeparatorsAndPageEnds) {
  Memory m;
  TextSink sink(m.out);
  PageStage page(sink);
  page.EndPage();  // an empty page is a form feed alone
  page.Add(Separator::none, "ab", {});
  page.Add(Separator::space, "cd", {});
  page.Add(Separator::newline, "ef", {});
  page.Add(Separator::none, "gh", {});
  page.EndPage();
  page.Add(Separator::none, "ij", {});
  page.EndText();  // the text after the last page ends its line, no page
  EXPECT_EQ("\f\nab cd\nefgh\n\f\nij\n", m.Text());
}

TEST(PageStage, EndOfTextAfterAPageWritesNothing) {
  Memory m;
  TextSink sink(m.out);
  PageStage page(sink);
  page.Add(Separator::none, "ab", {});
  page.EndPage();
  page.EndText();
  EXPECT_EQ("ab\n\f\n", m.Text());
}

}  // namespace
