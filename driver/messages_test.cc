#include "driver/messages.h"

#include <gtest/gtest.h>

namespace {

// Whatever a name or a message holds, what reaches the terminal is text:
// no byte that it could take as a control.
TEST(Messages, EscapeForEachTerminal) {
  struct Case {
    std::string text;
    std::string utf8, latin1;  // as shown on either terminal
  } cases[] = {
      {"plain name.ps", "plain name.ps", "plain name.ps"},
      {"tab\tkept", "tab\tkept", "tab\tkept"},
      {"new\nline", "new\\012line", "new\\012line"},
      {"\033[2J\r\x7f", "\\033[2J\\015\\177", "\\033[2J\\015\\177"},
      {std::string("nul\0", 4), "nul\\000", "nul\\000"},
      // é in UTF-8; on a Latin-1 terminal, two letters.
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
      // é in Latin-1: no UTF-8, shown as its byte there.
      {"caf\xe9", "caf\\351", "caf\xe9"},
      // C1 controls, U+009B (CSI) in UTF-8 and as a byte.
      {"\xc2\x9b" "2J", "\\302\\2332J", "\xc2\\2332J"},
      {"\x9b" "2J", "\\2332J", "\\2332J"},
      // A sequence cut short, and overlong or beyond U+10FFFF.
      {"\xe2\x82", "\\342\\202", "\xe2\\202"},
      {"\xc0\xaf", "\\300\\257", "\xc0\xaf"},
      {"\xf5\x80\x80\x80", "\\365\\200\\200\\200", "\xf5\\200\\200\\200"},
      {"\xe2\x82\xac", "\xe2\x82\xac", "\xe2\\202\xac"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\\237\\230\\200"},
      // What reorders or breaks a line unseen: U+202E, U+2067, U+2028, U+200F, U+061C.
      {"invoice\xe2\x80\xae" "fdp.ps", "invoice\\342\\200\\256fdp.ps",
       "invoice\xe2\\200\xae" "fdp.ps"},
      {"a\xe2\x81\xa7" "b", "a\\342\\201\\247b", "a\xe2\\201\xa7" "b"},
      {"a\xe2\x80\xa8" "b", "a\\342\\200\\250b", "a\xe2\\200\xa8" "b"},
      {"a\xe2\x80\x8f" "b", "a\\342\\200\\217b", "a\xe2\\200\\217b"},
      {"a\xd8\x9c" "b", "a\\330\\234b", "a\xd8\\234b"},
      // Hebrew letters are shown.
      {"\xd7\xa9\xd7\x9c", "\xd7\xa9\xd7\x9c", "\xd7\xa9\xd7\\234"},
  };
  for (bool utf8 : {true, false}) {
    SetMessageStyle("quillon", utf8);
    for (const auto& c : cases) EXPECT_EQ(utf8 ? c.utf8 : c.latin1, Escape(c.text)) << c.text;
  }
  EXPECT_EQ("a\nb\\033", Escape("a\nb\033", true));
}

TEST(Messages, ProgramNameIsEscapedToo) {
  SetMessageStyle("./bin/q\033uillon", true);
  EXPECT_EQ("./bin/q\\033uillon", ProgramName());
  SetMessageStyle("quillon", true);
}

}  // namespace
