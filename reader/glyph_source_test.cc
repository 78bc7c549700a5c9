// The glyph stream of quillon-pdf, from its bytes to the text.
#include "reader/glyph_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reader/ocr_ps.h"

namespace {

// A 10-point font whose glyphs all advance half an em, its space 0.25 em.
const std::string kFont = "F 0 2500 7500 -2500 -2500 7500 0 Times\nS 0 100000 0 0 -100000 0\n";

// Glyph lines for the text, from x (in points) on the baseline at y 100,
// each glyph its own code point and glyph id, advancing 5 points.
std::string Glyphs(const std::u32string& text, double x) {
  std::string s;
  for (char32_t c : text) {
    s += "W " + std::to_string(c) + " 5000\n";
    s += "G " + std::to_string(static_cast<long>(x * 100)) + " 10000 " + std::to_string(c) + " " +
         std::to_string(c) + "\n";
    x += 5;
  }
  return s;
}

struct Converted {
  std::string text;
  ReportResult result;
};

Converted Convert(const std::string& stream, Charset charset = Charset::utf8) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  ConvertOptions options;
  options.charset = charset;
  ReportResult r = ConvertGlyphs(stream, out, options);
  std::fclose(out);
  Converted c{std::string(data, size), r};
  std::free(data);
  return c;
}

TEST(GlyphSource, Text) {
  struct Case {
    const char* what;
    std::string stream, utf8, latin1;
  } cases[] = {
      {"touching glyphs are one word, a space glyph breaks it",
       "P 61200 79200\n" + kFont + Glyphs(U"to be", 10) + "E\n", "to be\n\f\n", "to be\n\f\n"},
      {"a gap of a word space without a space glyph breaks the word too",
       "P 61200 79200\n" + kFont + Glyphs(U"ab", 10) + Glyphs(U"cd", 23) + "E\n",
       "ab cd\n\f\n", "ab cd\n\f\n"},
      // Glyphs stand where the PDF put them: a word space that TeX shrank
      // to 0.17 em breaks the word, a kern does not, and an italic
      // correction where the font changes does not either.
      {"a shrunk word space in a font without a space",
       "P 61200 79200\nF 0 0 7500 -2500 -2500 7500 0 TeX\nS 0 100000 0 0 -100000 0\n" +
           Glyphs(U"ab", 10) + Glyphs(U"cd", 21.7) + Glyphs(U"ef", 32.2) + "E\n",
       "ab cdef\n\f\n", "ab cdef\n\f\n"},
      {"an italic correction at a change of font",
       "P 61200 79200\n" + kFont + Glyphs(U"[x", 10) +
           "F 1 2500 7500 -2500 -2500 7500 0 Italic\nS 1 100000 0 0 -100000 0\n" +
           Glyphs(U"y", 21.9) + "S 0 100000 0 0 -100000 0\n" + Glyphs(U"]", 28.8) + "E\n",
       "[xy]\n\f\n", "[xy]\n\f\n"},
      // A circumflex with a letter a rounding's hundredth of a point
      // before its end is the caret of "^string"; set back under it, as
      // TeX sets a letter, it is the letter's accent.
      {"a caret before a letter",
       "P 61200 79200\n" + kFont + "W 710 5000\nW 115 5000\n"
       "G 1000 10000 710 710\nG 1499 10000 115 115\nE\n",
       "^s\n\f\n", "^s\n\f\n"},
      {"an accent set over the letter after it",
       "P 61200 79200\n" + kFont + "W 710 5000\nW 115 5000\n"
       "G 1000 10000 710 710\nG 1000 10000 115 115\nE\n",
       "\u015D\n\f\n", "s\n\f\n"},
      {"a ligature's further characters follow its glyph",
       "P 61200 79200\n" + kFont + "W 7 5000\nG 1000 10000 7 102\nC 105\n" +
           Glyphs(U"ne", 15) + "E\n",
       "fine\n\f\n", "fine\n\f\n"},
      {"a glyph without text of its own adds none; an unknown one is #",
       "P 61200 79200\n" + kFont + "W 7 5000\nG 1000 10000 7 97\nG 1500 10000 7 -1\n" +
           "G 2000 10000 7 65533\nG 2500 10000 7 3\nE\n",
       "a##\n\f\n", "a##\n\f\n"},
      {"the layers of a colour glyph, painted at one spot without text, are one #",
       "P 61200 79200\n" + kFont +
           "W 7 5000\nW 8 5000\nG 1000 10000 7 65533\nG 1000 10000 8 65533\n" +
           Glyphs(U"ok", 15) + "E\n",
       "#ok\n\f\n", "#ok\n\f\n"},
      {"the Symbol font's pieces of braces read as themselves, not the private use area",
       "P 61200 79200\n" + kFont + "W 7 5000\nG 1000 10000 7 63732\nE\n", "\u23AA\n\f\n",
       "#\n\f\n"},
      {"a Type 3 font's codes that the library read as themselves are TeX's T1",
       "P 61200 79200\nF 0 0 7000 -2000 -2000 7000 1 F33\nS 0 100000 0 0 -100000 0\n"
       "W 28 5000\nW 118 5000\nW 101 5000\nW 255 5000\n"
       "G 1000 10000 118 118\nG 1500 10000 28 28\nG 2000 10000 118 118\nG 2500 10000 101 101\n"
       "G 3000 10000 255 255\nE\n",
       "vfive\xC3\x9F\n\f\n", "vfive\xDF\n\f\n"},
      {"a font introduced inside a span leaves the span's font as it was",
       "P 61200 79200\n" + kFont + "F 1 0 0 0 0 0 0 b\nF 2 0 0 0 0 0 0 c\n" + Glyphs(U"ok", 10) +
           "E\n",
       "ok\n\f\n", "ok\n\f\n"},
      // A Type 3 font drawn in units of its own, as matplotlib's come
      // through a PDF: its box, not its unit matrix, says how big it is,
      // so that a subscript in it stays with its letter.
      {"a Type 3 font whose matrix holds no size",
       "P 61200 79200\nF 0 35000 123000 -46000 -46000 123000 1 T3\nS 0 10000 0 0 -10000 0\n"
       "W 118 60000\nW 48 64000\nW 32 32000\n"
       "G 1000 10000 118 118\nS 0 7000 0 0 -7000 0\nG 1600 10160 48 48\n"
       "S 0 10000 0 0 -10000 0\nG 2048 10000 32 32\nG 2400 10000 118 118\nE\n",
       "v0 v\n\f\n", "v0 v\n\f\n"},
      {"pages that were not read end empty, each with its form feed",
       "E\nE\nP 61200 79200\n" + kFont + Glyphs(U"x", 10) + "E\n", "\f\n\f\nx\n\f\n",
       "\f\n\f\nx\n\f\n"},
      {"lines below one another", "P 61200 79200\n" + kFont + Glyphs(U"up", 10) +
                                      "G 1000 12000 117 117\nG 1500 12000 112 112\nE\n",
       "up\nup\n\f\n", "up\nup\n\f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Converted u = Convert(c.stream, Charset::utf8);
    EXPECT_EQ(u.result.end, StreamEnd::complete) << u.result.message;
    EXPECT_EQ(u.text, c.utf8);
    EXPECT_EQ(Convert(c.stream, Charset::latin1).text, c.latin1);
  }
}

// Fonts whose advance tables together hold more slots than the reader keeps.
std::string ManyAdvances() {
  std::string s;
  for (int font = 0; font < 9; ++font) {
    s += "F " + std::to_string(font) + " 0 0 0 0 0 0 f\n";
    for (int vertical = 0; vertical < 2; ++vertical)
      s += "S " + std::to_string(font) + " 1 0 0 1 " + std::to_string(vertical) + "\nW 1048576 1\n";
  }
  return s;
}

TEST(GlyphSource, BrokenStreams) {
  struct Case {
    std::string stream;
    StreamEnd end;
    std::string message;
  } cases[] = {
      {"X\n", StreamEnd::malformed, "unknown directive"},
      {"F 1 0 0 0 0 0 0 a\n", StreamEnd::malformed, "font out of order"},
      {"S 0 1 0 0 1 0\n", StreamEnd::malformed, "undefined font number"},
      {"G 0 0 1 65\n", StreamEnd::malformed, "glyph before any font"},
      {kFont + "G 0 0 1 65\n", StreamEnd::malformed, "glyph without an advance"},
      {"W 1 1\n", StreamEnd::malformed, "advance before any font"},
      {kFont + "W -1 1\n", StreamEnd::malformed, "glyph out of range"},
      {ManyAdvances(), StreamEnd::malformed, "too many glyphs"},
      {kFont + "W 1 x\n", StreamEnd::malformed, "number expected"},
      {kFont + "W 1 1 1\n", StreamEnd::malformed, "end of line expected"},
      {kFont + "G 99999999999999999 0 1 65\n", StreamEnd::malformed, "number too large"},
      {kFont + "W 1 1\nG 0 0 1", StreamEnd::truncated, ""},
      {"F 0 2500", StreamEnd::truncated, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    Converted r = Convert(c.stream);
    EXPECT_EQ(r.result.end, c.end);
    if (c.end == StreamEnd::malformed) {
      EXPECT_EQ(r.result.message, "malformed report from the interpreter: " + c.message);
    }
  }
}

}  // namespace
