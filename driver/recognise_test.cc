/*
 * Runs tables of first bytes, near misses beside the matches, through CompressionOf and
 * IsPdfHeader, and prints the head of any row that fails.
 */
#include "driver/recognise.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Recognise, MagicBytesNameTheCompression) {
  struct Case {
    // The s suffix keeps NUL bytes; as a plain C string the xz head would lose its sixth magic
    // byte and equal the row that expects none.
    std::string head;
    Compression kind;
  } cases[] = {
      {"\x1f\x8b\x08\0"s, Compression::gzip},
      {"\x1f\x9d\x90"s, Compression::compress},
      {"\xfd" "7zXZ\0\0"s, Compression::xz},
      {"\xfd" "7zXZ"s, Compression::none},  // short of its last magic byte
      {"\x28\xb5\x2f\xfd\x24"s, Compression::zstd},
      {"BZh91AY"s, Compression::bzip2},
      {"BZh"s, Compression::none},
      {"BZh0"s, Compression::none},  // no block size
      {"BZhx"s, Compression::none},
      {"\x1f"s, Compression::none},
      {""s, Compression::none},
      {"%!PS-Adobe-3.0\n"s, Compression::none},
      {"%PDF-1.7\n"s, Compression::none},
  };
  for (const auto& c : cases) EXPECT_EQ(c.kind, CompressionOf(c.head)) << c.head;
}

// The marker must lie wholly within kLookAhead: after 1018 spaces it ends at byte 1023 and is
// found, after 1020 it would end at 1025.
TEST(Recognise, PdfByItsFirstKilobyte) {
  struct Case {
    std::string head;
    bool pdf;
  } cases[] = {
      {"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"s, true},
      {"%PDF-"s, true},
      {"%PDF"s, false},
      {"%!PS-Adobe-3.0\n"s, false},
      {"%!PS\n%PDF-1.4\n"s, false},  // PostScript that names a PDF
      {"\xef\xbb\xbf%PDF-1.4\n"s, true},  // what web servers put before it
      {"\n%PDF-1.4\n"s, true},
      {std::string(1018, ' ') + "%PDF-"s, true},
      {std::string(1020, ' ') + "%PDF-1.4"s, false},  // past the first kilobyte
      {"%pdf-1.4\n"s, false},
      {""s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pdf, IsPdfHeader(c.head)) << c.head;
}

}  // namespace
