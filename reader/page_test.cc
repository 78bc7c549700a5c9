// The page stage, writing into memory.
#include "reader/page.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/test_streams.h"

namespace {

using test_streams::MemoryFile;

TEST(PageStage, WordsSeparatorsAndPageEnds) {
  MemoryFile m;
  TextSink sink(m.get());
  PageStage page(sink);
  page.EndPage();  // an empty page is a form feed alone
  page.Add(Separator::none, "ab", {});
  page.Add(Separator::space, "cd", {});
  page.Add(Separator::newline, "ef", {});
  page.Add(Separator::none, "gh", {});
  page.EndPage();
  page.Add(Separator::none, "ij", {});
  page.EndText();  // the text after the last page ends its line, no page
  EXPECT_EQ("\f\nab cd\nefgh\n\f\nij\n", m.Written());
}

TEST(PageStage, EndOfTextAfterAPageWritesNothing) {
  MemoryFile m;
  TextSink sink(m.get());
  PageStage page(sink);
  page.Add(Separator::none, "ab", {});
  page.EndPage();
  page.EndText();
  EXPECT_EQ("ab\n\f\n", m.Written());
}

}  // namespace
