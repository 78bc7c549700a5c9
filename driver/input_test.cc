/*
 * Opens each input by path and checks what Input makes of its first bytes and what its stream then
 * gives. Memory files take the path for regular files, pipes the one that waits for a writer and
 * looks ahead. The last test leaves pipes without an end, so that only the deadline can finish
 * Open.
 */
#include "driver/input.h"

#include <gtest/gtest.h>

#include "driver/test_support.h"

namespace {

using namespace test_support;

std::string ReadStream(ByteStream& stream) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = stream.Read(buffer, sizeof buffer, {})) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  return all;
}

const std::string kPs = "%!PS\n(text) show\n" + std::string(3000, '%') + "\n";
const std::string kPdf = "%PDF-1.4\n" + std::string(3000, '%') + "\n%%EOF\n";

// Every kind of input, in a regular file and on a pipe: recognised by its
// bytes, read whole, the ones looked at first included.
TEST(Input, RecognisedAndReadWhole) {
  // bytes is what Open meets, plain what the stream must give. For a compressed case pdf is judged
  // from the decompressed bytes, after a first look has found the compression.
  struct Case {
    const char* what;
    std::string bytes;
    std::string plain;
    bool pdf;
  } cases[] = {
      {"PostScript", kPs, kPs, false},
      {"PDF", kPdf, kPdf, true},
      {"gzip PostScript", Compressed("gzip", kPs), kPs, false},
      {"xz PDF", Compressed("xz", kPdf), kPdf, true},
      {"zstd PDF", Compressed("zstd", kPdf), kPdf, true},
      {"bzip2 PDF", Compressed("bzip2", kPdf), kPdf, true},
      {"short", "%", "%", false},
      {"empty", "", "", false},
  };
  for (const auto& c : cases) {
    for (bool regular : {true, false}) {
      Fd file = MemoryWith(c.bytes);
      // This pipe needs an end, since ReadStream reads on without a deadline until it meets one.
      Pipe pipe = PipeWith(c.bytes, true);
      Input input;
      std::string complaint;
      Deadline none(0);
      ASSERT_TRUE(input.Open(PathOf(regular ? file : pipe.read), none, &complaint))
          << c.what << ": " << complaint;
      EXPECT_EQ(c.pdf, input.IsPdf()) << c.what;
      bool compressed = c.bytes != c.plain;
      // Of the 16 openings, 4 are direct: PostScript, PDF, short and empty, each as a regular
      // file.
      EXPECT_EQ(regular && !compressed, input.Direct()) << c.what;
      // The look takes bytes out of a pipe, so Open has to put them back in front; a regular file
      // is looked at with pread, which leaves its offset at 0.
      EXPECT_EQ(c.plain, ReadStream(*input.TakeStream())) << c.what << " " << regular;
    }
  }
}

TEST(Input, WhatCannotBeOpenedIsSaid) {
  struct Case {
    std::string file, complaint;
  } cases[] = {
      {"/nonexistent/doc.ps", "cannot open: No such file or directory"},
      {"/", "cannot open: Is a directory"},
  };
  for (const auto& c : cases) {
    Input input;
    std::string complaint;
    // The first name fails in open() itself; "/" opens for reading and is turned down only after
    // fstat shows a directory.
    EXPECT_FALSE(input.Open(c.file, Deadline(0), &complaint));
    EXPECT_EQ(c.complaint, complaint);
    EXPECT_FALSE(input.TimedOut());
  }
}

// First bytes that do not come in time, plain or compressed, end the
// look at the deadline, and say so.
TEST(Input, FirstBytesLateAreCutByTheDeadline) {
  std::string packed = Compressed("gzip", kPs);
  for (std::string first : {std::string("%!PS\n"), packed.substr(0, 20)}) {
    Pipe stalled = PipeWith(first, false);
    Input input;
    std::string complaint;
    Deadline deadline(0.05);
    // A failed look alone does not say why; Open asks the deadline whether it has passed, and sets
    // TimedOut from that.
    EXPECT_FALSE(input.Open(PathOf(stalled.read), deadline, &complaint));
    EXPECT_TRUE(input.TimedOut());
    EXPECT_TRUE(deadline.Passed());
  }
}

}  // namespace
