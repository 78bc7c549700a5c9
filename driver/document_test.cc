#include "driver/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "driver/test_support.h"

namespace {

using namespace test_support;

const std::string kPdf = "%PDF-1.4\n" + std::string(2000, '%') + "\n";

// A regular file goes as it is; a stream is copied into memory, for the
// PDF's reader to seek in.
TEST(Document, PdfIsAFileToSeekIn) {
  for (bool regular : {true, false}) {
    Fd file = MemoryWith(kPdf);
    Pipe pipe = PipeWith(kPdf, true);
    Deadline none(0);
    Input input;
    std::string complaint;
    ASSERT_TRUE(input.Open(PathOf(regular ? file : pipe.read), none, &complaint)) << complaint;
    StepFailure failure;
    Fd pdf = PdfDocument(input, none, 0, &failure);
    ASSERT_TRUE(pdf.Valid()) << failure.message;
    struct stat st;
    ASSERT_EQ(0, fstat(pdf.Get(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(kPdf, ReadAll(pdf.Get())) << regular;
  }
}

// A PDF whose bytes stop coming is not waited for past the deadline.
TEST(Document, StalledPdfEndsAtTheDeadline) {
  Pipe stalled = PipeWith(kPdf, false);
  Deadline deadline(0.1);
  Input input;
  std::string complaint;
  ASSERT_TRUE(input.Open(PathOf(stalled.read), deadline, &complaint)) << complaint;
  ASSERT_TRUE(input.IsPdf());
  StepFailure failure;
  EXPECT_FALSE(PdfDocument(input, deadline, 0, &failure).Valid());
  EXPECT_EQ("time limit of 0.1 seconds reached", failure.message);
  EXPECT_FALSE(failure.fatal) << "the next document is converted";
}

// PostScript that is no regular file reaches its reader through a pipe.
TEST(Document, PostScriptStreamIsFed) {
  const std::string ps = "%!PS\n" + std::string(5000, 'x') + "\n";
  Pipe pipe = PipeWith(ps, true);
  Deadline none(0);
  Input input;
  std::string complaint;
  ASSERT_TRUE(input.Open(PathOf(pipe.read), none, &complaint)) << complaint;
  Feeder feeder;
  StepFailure failure;
  Fd document = PostScriptDocument(input, feeder, none, [](FeedFailure) {}, &failure);
  ASSERT_TRUE(document.Valid()) << failure.message;
  EXPECT_EQ(ps, ReadAll(document.Get()));
}

}  // namespace
