#include "driver/relay.h"

#include <gtest/gtest.h>

#include "driver/messages.h"
#include "driver/test_support.h"

namespace {

using namespace test_support;

struct Case {
  const char* what;
  std::vector<std::string> pieces;  // as the pipe gives them
  bool verbose;
  std::string out;
  bool memory = false;
  bool load = false;
};

std::string Relayed(const Case& c, RelayLines& lines) {
  std::string out;
  for (const auto& piece : c.pieces) out += lines.Take(piece);
  return out + lines.Finish();
}

TEST(Relay, LinesAreOursLedAndEscaped) {
  SetMessageStyle("q", true);
  const std::string dump =
      "Error: /undefined in foo\nOperand stack:\n   1 2\nExecution stack:\n   %interp_exit\n"
      "GPL Ghostscript 10.0: Unrecoverable error, exit code 1\n";
  const std::string longLine = std::string(4095, 'a') + "\xc3\xa9" + "tail";
  const Case cases[] = {
      {"lines", {"one\n\ntwo\n"}, false, "P: one\nP: \nP: two\n"},
      {"a line in pieces", {"o", "ne", "\ntw", "o"}, false, "P: one\nP: two\n"},
      {"control characters", {"\033]0;t\007\rq: x: forged\n"}, false,
       "P: \\033]0;t\\007\\015q: x: forged\n"},
      {"C1 control in UTF-8", {"\xc2\x9b" "2J\n"}, false, "P: \\302\\2332J\n"},
      {"error report, first line only", {dump + "after\n"}, false,
       "P: Error: /undefined in foo\nP: after\n"},
      {"error report, whole", {dump}, true,
       "P: Error: /undefined in foo\nP: Operand stack:\nP:    1 2\nP: Execution stack:\n"
       "P:    %interp_exit\nP: GPL Ghostscript 10.0: Unrecoverable error, exit code 1\n"},
      {"out of memory", {"Error: /VMerror in --string--\n"}, false,
       "P: Error: /VMerror in --string--\n", true},
      // The loader's word that the libraries do not fit is the verdict's to tell.
      {"libraries not loaded",
       {"gs: error while loading shared libraries: libgs.so.10: failed to map segment\nnext\n"},
       false, "P: next\n", false, true},
      // A long line goes in pieces, the first led; none cuts a character.
      {"long line", {longLine + "\n"}, false,
       "P: " + std::string(4095, 'a') + "\xc3\xa9" + "tail\n"},
  };
  for (const auto& c : cases) {
    RelayLines lines("P: ", c.verbose);
    EXPECT_EQ(c.out, Relayed(c, lines)) << c.what;
    EXPECT_EQ(c.memory, lines.SawMemoryError()) << c.what;
    EXPECT_EQ(c.load, lines.SawLoadFailure()) << c.what;
  }
  // The piece cut from a long line comes out at once, before its end.
  RelayLines lines("P: ", false);
  std::string first = lines.Take(longLine);
  EXPECT_EQ("P: " + std::string(4095, 'a'), first);
  EXPECT_EQ("\xc3\xa9" "tail\n", lines.Finish());
}

// Stopped while a process still holds the pipe, the relay writes what
// was there and returns.
TEST(Relay, StopsWhileThePipeIsHeld) {
  SetMessageStyle("q", false);
  Pipe in = PipeWith("first\nsecond", false);
  Pipe out;
  ErrorRelay relay;
  ASSERT_TRUE(relay.Start(std::move(in.read), "P: ", false, out.write.Get()));
  usleep(20000);
  WriteAll(in.write.Get(), "\nthird", 6);
  relay.Stop();
  out.write.Reset();
  EXPECT_EQ("P: first\nP: second\nP: third\n", ReadAll(out.read.Get()));
}

}  // namespace
