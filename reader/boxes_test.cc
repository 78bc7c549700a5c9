// The box sink: words with their places as TSV and JSON Lines, from the
// report stream and the glyph stream, and the lines, paragraphs and blocks
// that it groups them into.
#include "reader/boxes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "reader/test_streams.h"

namespace {

using test_streams::FontLine;
using test_streams::Latin1;
using test_streams::MemoryFile;
using test_streams::Metrics;
using test_streams::Numbers;
using test_streams::Str;
using test_streams::WithBytes;

std::string Converted(const std::string& stream, OutputForm form, Charset charset = Charset::utf8,
                      int first = 1, int last = 0) {
  MemoryFile out;
  ReportResult r = ConvertReport(std::string_view(stream), out.get(),
                                 ConvertOptions{.charset = charset,
                                                .firstPage = first,
                                                .lastPage = last,
                                                .form = form});
  EXPECT_EQ(StreamEnd::complete, r.end) << r.message;
  return out.Written();
}

std::string Glyphs(const std::string& stream, OutputForm form) {
  MemoryFile out;
  ReportResult r = ConvertGlyphs(std::string_view(stream), out.get(),
                                 ConvertOptions{.charset = Charset::utf8, .form = form});
  EXPECT_EQ(StreamEnd::complete, r.end) << r.message;
  return out.Written();
}

std::vector<std::vector<std::string>> Rows(const std::string& tsv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(tsv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
      fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    rows.push_back(fields);
  }
  return rows;
}

std::vector<nlohmann::json> Pages(const std::string& lines) {
  std::vector<nlohmann::json> pages;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) pages.push_back(nlohmann::json::parse(line));
  return pages;
}

// A 10-point font whose box reaches from -200 to 900 units, its letters
// from -210 to 720 (QG), named Body.
const std::string kNamed = Metrics(1, 0, -20000, 100000, 90000) + "QG 1 72000 -21000 \n" +
                           Latin1(1) + "QF 1 1000 0 0 -1000 1 1 32 100000 4 Body\n";

TEST(BoxSink, TsvRowsFromTheReportStream) {
  // Two lines of one paragraph, then one after a gap; the page's size from QP.
  const std::string stream = kNamed + Str(1, 7200, 10000, "ab", 8200, 10000) +
                             Str(1, 8700, 10000, "cd", 9700, 10000) +
                             Str(1, 7200, 11200, "ef", 8200, 11200) +
                             Str(1, 7200, 15000, "gh", 8200, 15000) + "QP 61200 79200 \n";
  const auto rows = Rows(Converted(stream, OutputForm::tsv));
  const std::vector<std::vector<std::string>> want = {
      {"level", "page_num", "par_num", "block_num", "line_num", "word_num", "left", "top", "width",
       "height", "conf", "text"},
      {"1", "1", "0", "0", "0", "0", "0.00", "0.00", "612.00", "792.00", "-1", ""},
      {"2", "1", "0", "1", "0", "0", "72.00", "92.80", "25.00", "59.30", "-1", ""},
      {"3", "1", "1", "1", "0", "0", "72.00", "92.80", "25.00", "21.30", "-1", ""},
      {"4", "1", "1", "1", "1", "0", "72.00", "92.80", "25.00", "9.30", "-1", ""},
      // The letters' reach, not the box's: 7.2 up, 2.1 down.
      {"5", "1", "1", "1", "1", "1", "72.00", "92.80", "10.00", "9.30", "100", "ab"},
      {"5", "1", "1", "1", "1", "2", "87.00", "92.80", "10.00", "9.30", "100", "cd"},
      {"4", "1", "1", "1", "2", "0", "72.00", "104.80", "10.00", "9.30", "-1", ""},
      {"5", "1", "1", "1", "2", "1", "72.00", "104.80", "10.00", "9.30", "100", "ef"},
      {"3", "1", "2", "1", "0", "0", "72.00", "142.80", "10.00", "9.30", "-1", ""},
      {"4", "1", "2", "1", "1", "0", "72.00", "142.80", "10.00", "9.30", "-1", ""},
      {"5", "1", "2", "1", "1", "1", "72.00", "142.80", "10.00", "9.30", "100", "gh"},
  };
  EXPECT_EQ(want, rows);
}

TEST(BoxSink, BlocksFollowColumnsTurnsAndFigures) {
  // A column, a second one that climbs back to the top, and a line turned
  // a quarter.
  const std::string stream = kNamed + Str(1, 7200, 10000, "one", 10200, 10000) +
                             Str(1, 7200, 11200, "two", 10200, 11200) +
                             Str(1, 30000, 10000, "three", 35000, 10000) +
                             Metrics(2, 0, -20000, 100000, 90000) + "QF 2 0 -1000 -1000 0 1 2 32 \n" +
                             Str(2, 20000, 30000, "up", 20000, 29000) + "QP 61200 79200 \n";
  const auto pages = Pages(Converted(stream, OutputForm::json));
  ASSERT_EQ(1u, pages.size());
  std::vector<std::vector<int>> got;  // block, paragraph, direction
  for (const auto& l : pages[0]["lines"])
    got.push_back({l["block"].get<int>(), l["paragraph"].get<int>(), l["direction"].get<int>()});
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 90}}), got);
  EXPECT_EQ("Body", pages[0]["lines"][0]["words"][0]["font"]);
  EXPECT_EQ("", pages[0]["lines"][3]["words"][0]["font"]);  // a QF of no name
  EXPECT_EQ(10.0, pages[0]["lines"][0]["words"][0]["size"]);
  // Turned up the page: its box runs up from its start, and across it
  // from the descent to the ascent (the font's box, with no QG).
  EXPECT_EQ((std::vector<double>{191, 290, 202, 300}),
            pages[0]["lines"][3]["words"][0]["box"].get<std::vector<double>>());
}

// The page stage's pages, numbered as counted, with -f and -l; JSON in
// UTF-8 whatever the character set asked for.
TEST(BoxSink, PagesAsChosen) {
  std::string stream = kNamed;
  for (const char* word : {"first", "second", "third"})
    stream += Str(1, 7200, 10000, word, 9000, 10000) + "QP 59500 84200 \n";
  const auto pages = Pages(Converted(stream, OutputForm::json, Charset::latin1, 2, 2));
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(2, pages[0]["page"]);
  EXPECT_EQ(595.0, pages[0]["width"]);
  EXPECT_EQ("second", pages[0]["lines"][0]["words"][0]["text"]);
  const auto rows = Rows(Converted(stream, OutputForm::tsv, Charset::latin1, 3));
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ("3", rows[1][1]);
  EXPECT_EQ("third", rows[5][11]);
  // A page that paints nothing still has its row and its object.
  EXPECT_EQ(3u, Rows(Converted(kNamed + "QP 1 1 \nQP 2 2 \n", OutputForm::tsv)).size());
  EXPECT_EQ(2u, Pages(Converted(kNamed + "QP 1 1 \nQP 2 2 \n", OutputForm::json)).size());
}

// What the text holds comes back from JSON as it was; TSV keeps its
// columns.
TEST(BoxSink, TextRoundTrips) {
  const std::string texts[] = {"\"quoted\"", "back\\slash", "bell\x07", "tab\tbed",
                               "caf\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80"};
  for (BoxForm form : {BoxForm::json, BoxForm::tsv}) {
    MemoryFile out;
    {
      BoxSink sink(out.get(), form, Charset::utf8);
      Placed p{{{0, 10}, {5, 10}, {0, 0}, {5, 0}}, kPageFrame, {0, 10, 5, 0}};
      for (const std::string& t : texts)
        sink.Put({.text = t, .box = p, .separator = Separator::space}, {0, 0, 5, 10},
                 sink.FontOf(nullptr));
      sink.EndPage(1, {100, 100});
    }
    if (form == BoxForm::json) {
      const auto pages = Pages(out.Written());
      ASSERT_EQ(1u, pages.size());
      size_t i = 0;
      for (const auto& w : pages[0]["lines"][0]["words"]) EXPECT_EQ(texts[i++], w["text"]);
      EXPECT_EQ(std::size(texts), i);
    } else {
      const auto rows = Rows(out.Written());
      ASSERT_EQ(2u + 3 + std::size(texts), rows.size());
      for (const auto& r : rows) EXPECT_EQ(12u, r.size());
      EXPECT_EQ("tab bed", rows[8][11]);
    }
  }
  // Bytes that are no UTF-8, as a broken font may give, are replaced.
  MemoryFile out;
  {
    BoxSink sink(out.get(), BoxForm::json, Charset::utf8);
    sink.Put({.text = "a\xff"}, {0, 0, 1, 1}, sink.FontOf(nullptr));
    sink.EndPage(1, {});
  }
  EXPECT_EQ("a\xef\xbf\xbd", Pages(out.Written())[0]["lines"][0]["words"][0]["text"]);
}

// A page of more words than are held comes in parts of the same number,
// with every word.
TEST(BoxSink, HugePagesComeInParts) {
  MemoryFile out;
  const size_t words = BoxSink::kHeldWords + 5;
  {
    BoxSink sink(out.get(), BoxForm::json, Charset::utf8);
    Placed p{{{0, 10}, {5, 10}, {0, 0}, {5, 0}}, kPageFrame, {0, 10, 5, 0}};
    const uint32_t font = sink.FontOf(nullptr);
    sink.OnPage(7);
    for (size_t i = 0; i < words; ++i)
      sink.Put({.text = "w", .box = p, .separator = Separator::space}, {0, 0, 5, 10}, font);
    sink.EndPage(7, {10, 10});
  }
  const auto pages = Pages(out.Written());
  ASSERT_EQ(2u, pages.size());
  size_t n = 0;
  for (const auto& page : pages) {
    EXPECT_EQ(7, page["page"]);
    for (const auto& l : page["lines"]) n += l["words"].size();
  }
  EXPECT_EQ(words, n);

  // So does a page of one word that goes on past the bytes held.
  MemoryFile longOut;
  const std::string part(1 << 20, 'x');
  const size_t parts = BoxSink::kHeldBytes / part.size() + 2;
  {
    BoxSink sink(longOut.get(), BoxForm::json, Charset::utf8);
    Placed p{{{0, 10}, {5, 10}, {0, 0}, {5, 0}}, kPageFrame, {0, 10, 5, 0}};
    const uint32_t font = sink.FontOf(nullptr);
    for (size_t i = 0; i < parts; ++i)
      sink.Put({.text = part, .box = p, .separator = Separator::none}, {0, 0, 5, 10}, font);
    sink.EndPage(1, {10, 10});
  }
  const auto longPages = Pages(longOut.Written());
  ASSERT_EQ(2u, longPages.size());
  size_t bytes = 0;
  for (const auto& page : longPages)
    for (const auto& l : page["lines"])
      for (const auto& word : l["words"]) bytes += word["text"].get<std::string>().size();
  EXPECT_EQ(parts * part.size(), bytes);
}

// A PDF's glyph stream: the page's size from P, the font's name from F
// and its letters' reach from A.
TEST(BoxSink, GlyphStream) {
  const std::string stream =
      "P 61200 79200\n"
      "F 0 2500 9000 -2500 -2500 9500 0 Sans-Bold\n"
      "A 0 7000 -2000\n"
      "S 0 100000 0 0 -100000 0\n"
      "W 1 5000\nW 2 5000\n"
      "G 7200 10000 1 104\nG 7700 10000 2 105\nE\n";
  const auto pages = Pages(Glyphs(stream, OutputForm::json));
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(792.0, pages[0]["height"]);
  const auto& w = pages[0]["lines"][0]["words"][0];
  EXPECT_EQ("hi", w["text"]);
  EXPECT_EQ("Sans-Bold", w["font"]);
  EXPECT_EQ((std::vector<double>{72, 93, 82, 102}), w["box"].get<std::vector<double>>());
}

// The stream's new fields are optional, and checked where they come.
TEST(BoxSink, StreamFields) {
  const std::string body = Str(1, 7200, 10000, "ab", 8200, 10000);
  // An older stream: no QG, no name, a bare QP.
  const std::string older =
      Metrics(1, 0, -20000, 100000, 90000) + Latin1(1) + FontLine(1, 1000, 0, 0, -1000) + body;
  auto rows = Rows(Converted(older + "QP\n", OutputForm::tsv));
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ("0.00", rows[1][8]);
  EXPECT_EQ("91.00", rows[5][7]);  // the font's box: 9 up
  EXPECT_EQ("11.00", rows[5][9]);
  const struct {
    std::string stream, message;
  } bad[] = {
      {Metrics(1, 0, -20000, 100000, 90000) + Latin1(1) + "QF 1 1000 0 0 -1000 1 1 32 100000 999 x\n",
       "bad font name length"},
      {"QG 3 100 -100 \n", "undefined metric number"},
  };
  for (const auto& b : bad) {
    MemoryFile out;
    ReportResult r = ConvertReport(std::string_view(b.stream), out.get(),
                                   ConvertOptions{.form = OutputForm::tsv});
    EXPECT_EQ(StreamEnd::malformed, r.end) << b.stream;
    EXPECT_NE(std::string::npos, r.message.find(b.message)) << r.message;
  }
}

}  // namespace
