#include "driver/judge.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace {

constexpr int Exited(int code) {
  return code << 8;
}
constexpr int Killed(int signo) {
  return signo;
}

struct Case {
  const char* what;
  JobEnd end;
  JobResult result;
  std::vector<std::string> messages;
};

// A report read whole, that wrote some text.
JobEnd Whole() {
  JobEnd end;
  end.complete = true;
  end.wroteText = true;
  return end;
}

template <typename F>
JobEnd With(F change) {
  JobEnd end = Whole();
  change(end);
  return end;
}

TEST(Judge, EveryEndingHasItsVerdict) {
  Settings settings;
  settings.timeoutSeconds = 1.5;
  settings.memoryMegabytes = 200;
  settings.scratchMegabytes = 2;
  const Case cases[] = {
      {"converted", Whole(), JobResult::converted, {}},
      {"the report cut short", With([](JobEnd& e) { e.complete = false; }), JobResult::failed, {}},
      {"the report ends inside a directive",
       With([](JobEnd& e) { e.complete = false, e.truncated = true; }), JobResult::failed,
       {"the interpreter's report ends inside a directive"}},
      {"interpreter failed", With([](JobEnd& e) { e.producerStatus = Exited(1); }),
       JobResult::failed, {}},
      {"interpreter killed", With([](JobEnd& e) { e.producerStatus = Killed(SIGSEGV); }),
       JobResult::failed, {"interpreter killed by signal 11 (Segmentation fault)"}},
      // Killed is told rather than cut short.
      {"killed inside a directive",
       With([](JobEnd& e) { e.producerStatus = Killed(SIGKILL), e.truncated = true; }),
       JobResult::failed, {"interpreter killed by signal 9 (Killed)"}},
      {"text not read", With([](JobEnd& e) { e.unreadText = true; }), JobResult::failed,
       {"text in a composite font was not read"}},
      // A stop names its reason alone.
      {"last page", With([](JobEnd& e) { e.stop = StopReason::lastPage, e.complete = false; }),
       JobResult::converted, {}},
      {"time limit", With([](JobEnd& e) { e.stop = StopReason::timeLimit; }), JobResult::failed,
       {"time limit of 1.5 seconds reached"}},
      {"scratch limit", With([](JobEnd& e) { e.stop = StopReason::scratchLimit; }),
       JobResult::failed, {"scratch space limit of 2 MB reached"}},
      {"scratch limit, by the file size",
       With([](JobEnd& e) { e.producerStatus = Killed(SIGXFSZ), e.unreadText = true; }),
       JobResult::failed, {"scratch space limit of 2 MB reached"}},
      {"decoding", With([](JobEnd& e) {
         e.stop = StopReason::decodeError, e.stopMessage = "cannot decompress: damaged";
       }), JobResult::failed, {"cannot decompress: damaged"}},
      {"malformed", With([](JobEnd& e) {
         e.stop = StopReason::malformed, e.stopMessage = "malformed report: x";
         e.producerStatus = Killed(SIGKILL);
       }), JobResult::failed, {"malformed report: x"}},
      // A failed write ends the whole run.
      {"write error", With([](JobEnd& e) { e.stop = StopReason::writeError, e.writeError = ENOSPC; }),
       JobResult::fatal, {"cannot write standard output: No space left on device"}},
      // Out of memory is told as the limit only when the job failed.
      {"memory", With([](JobEnd& e) { e.memoryError = true, e.producerStatus = Exited(1); }),
       JobResult::failed, {"memory limit of 200 MB reached"}},
      {"memory error, yet converted", With([](JobEnd& e) { e.memoryError = true; }),
       JobResult::converted, {}},
      // A document without a word converts, and is named for it.
      {"no text", With([](JobEnd& e) { e.wroteText = false; }), JobResult::converted,
       {"no text"}},
      {"no text on the pages asked for", With([](JobEnd& e) {
         e.wroteText = false, e.stop = StopReason::lastPage;
       }), JobResult::converted, {"no text"}},
      {"no text, and failed", With([](JobEnd& e) {
         e.wroteText = false, e.producerStatus = Exited(1);
       }), JobResult::failed, {}},
      // A producer that cannot load its libraries under the limit.
      {"too little memory to start", With([](JobEnd& e) {
         e.loadFailure = true, e.producerStatus = Exited(127);
       }), JobResult::failed, {"memory limit of 200 MB is too small to start the interpreter"}},
      // What the PDF reader's status says comes with the verdict.
      {"PDF reader's word", With([](JobEnd& e) {
         e.producerName = "PDF reader", e.producerStatus = Exited(3);
         e.producerFailure = "the PDF is encrypted: it needs a password (-upw or -opw)";
       }), JobResult::failed, {"the PDF is encrypted: it needs a password (-upw or -opw)"}},
      // A producer of another kind is told by its own name.
      {"another producer", With([](JobEnd& e) {
         e.producerName = "reader", e.producerStatus = Killed(SIGABRT), e.truncated = true;
       }), JobResult::failed, {"reader killed by signal 6 (Aborted)"}},
      {"another producer's report cut",
       With([](JobEnd& e) { e.producerName = "reader", e.complete = false, e.truncated = true; }),
       JobResult::failed, {"the reader's report ends inside a directive"}},
  };
  for (const auto& c : cases) {
    Verdict verdict = Judge(c.end, settings);
    EXPECT_EQ(c.result, verdict.result) << c.what;
    EXPECT_EQ(c.messages, verdict.messages) << c.what;
  }
  // With no memory limit there is no memory limit to reach.
  settings.memoryMegabytes = 0;
  Verdict verdict =
      Judge(With([](JobEnd& e) { e.memoryError = true, e.producerStatus = Exited(1); }), settings);
  EXPECT_EQ(JobResult::failed, verdict.result);
  EXPECT_TRUE(verdict.messages.empty());
}

// A first page past the document's end converts nothing: that is said,
// with the pages there are; one within it is a conversion.
TEST(Judge, FirstPagePastTheEnd) {
  Settings settings;
  settings.firstPage = 3;
  for (int pages : {0, 1, 2, 3}) {
    Verdict verdict = Judge(With([&](JobEnd& e) { e.pages = pages; }), settings);
    if (pages < 3) {
      EXPECT_EQ(JobResult::failed, verdict.result);
      EXPECT_EQ(std::vector<std::string>{"no page 3: the document has " + std::to_string(pages) +
                                         (pages == 1 ? " page" : " pages")},
                verdict.messages);
    } else {
      EXPECT_EQ(JobResult::converted, verdict.result);
    }
  }
}

TEST(Judge, TimeLimitInWords) {
  EXPECT_EQ("time limit of 1 second reached", TimeLimitReached(1));
  EXPECT_EQ("time limit of 0.5 seconds reached", TimeLimitReached(0.5));
  EXPECT_EQ("time limit of 2 seconds reached", TimeLimitReached(2));
  EXPECT_EQ("time limit of 1e+06 seconds reached", TimeLimitReached(1e6));
}

}  // namespace
