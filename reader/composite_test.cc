// Composite fonts' glyphs, read through their collections' CMaps.
#include "reader/composite.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/test_streams.h"

namespace {

using namespace test_streams;

TEST(CidTable, ReadsCharactersAndRanges) {
  const auto table = ReadCidTable(
      "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "3 beginbfchar\n<0000> <fffd>\n<003d> <00a5>\n<0f00> <d840dc0b>\nendbfchar\n"
      "% a comment <0050> <0051>\n"
      "2 beginbfrange\n<0001> <0003> <0020>\n<0010> <0012> [<0061> <00620063> <0064>]\n"
      "endbfrange\n1 beginbfchar <0004> <0041> endbfchar\n");
  struct Case {
    int32_t cid;
    std::u32string characters;
  } cases[] = {
      {0, U"\uFFFD"}, {0x3D, U"\u00A5"},  {0xF00, U"\U0002000B"},  // a surrogate pair
      {1, U" "},      {3, U"\""},         {0x10, U"a"},
      {0x11, U"bc"},  {0x12, U"d"},       {4, U"A"},  // a block on one line
  };
  for (const Case& c : cases) {
    auto found = table.find(c.cid);
    ASSERT_NE(table.end(), found) << c.cid;
    EXPECT_EQ(c.characters, found->second) << c.cid;
  }
  EXPECT_EQ(0u, table.count(0x50));  // commented out
  EXPECT_EQ(0u, table.count(0x13));
}

// A CMap cut short, or with entries that are no entries, gives what it holds.
TEST(CidTable, PassesOverWhatIsNoEntry) {
  EXPECT_TRUE(ReadCidTable("").empty());
  EXPECT_TRUE(ReadCidTable("beginbfchar <00").empty());
  EXPECT_EQ(1u, ReadCidTable("beginbfchar <0001> <0041> <0002> endbfchar").size());
  // Junk ends its block: what came before it stays.
  EXPECT_EQ(1u, ReadCidTable("beginbfrange <0001> <0001> <0041> <0002> <0002> foo <0003> "
                             "<0003> <0042> endbfrange").size());
  // A range past the last CID stops there.
  EXPECT_EQ(2u, ReadCidTable("beginbfrange <fffe> <ffffff> <0041> endbfrange").size());
}

// A destination longer than a glyph's characters is kept as one that reads
// the same, whatever its length; a text that sets CIDs over and over is
// read no further past some millions.
TEST(CidTable, BoundsWhatATextCosts) {
  std::string longText = "<";
  for (int i = 0; i < 100000; ++i) longText += "0041";
  longText += ">";
  std::string blanks = "<";
  for (int i = 0; i < 20; ++i) blanks += "0020";
  blanks += ">";
  const auto table = ReadCidTable("beginbfchar <0001> " + longText + " <0002> " + blanks +
                                  " endbfchar beginbfrange <0010> <ffff> " + longText +
                                  " <0003> <0004> " + blanks + " endbfrange");
  EXPECT_EQ(U"\uFFFD", table.at(1));
  EXPECT_EQ(U" ", table.at(2));
  EXPECT_EQ(U"\uFFFD", table.at(0xFFFF));
  EXPECT_EQ(U" ", table.at(3));       // all blanks
  EXPECT_EQ(U"\uFFFD", table.at(4));  // its last unit counted up past the blank

  std::string ranges = "beginbfrange ";
  for (int i = 0; i < 65; ++i) ranges += "<0000> <ffff> <0041> ";
  const auto cut = ReadCidTable(ranges + "endbfrange beginbfchar <0001> <0043> endbfchar");
  EXPECT_EQ(U"B", cut.at(1));  // of the ranges, counted up from A; the C not read
}

// A QK run in font 1, a 10-unit font, under table t; each glyph g advances
// and moves by advance hundredths of a unit.
std::string Glyphs(int t, std::initializer_list<int> glyphs, int advance = 1000) {
  std::string s = "QK 1 " + std::to_string(t) + " 100000 1000000 " +
                  std::to_string(glyphs.size()) + " ";
  for (int g : glyphs) s += Numbers({g, advance * 100, 0, advance * 100, 0});
  return s + "0 0 \n";
}

std::string Table(int t, const std::string& text) {
  return "QT " + std::to_string(t) + " " + std::to_string(text.size()) + " " + text + "\n";
}

const std::string kCmap = "beginbfrange <0001> <005f> <0020> endbfrange "
                          "beginbfchar <0064> <65e5> <0065> <672c> <0066> <3000> endbfchar";

TEST(Composite, GlyphsReadThroughTheirTable) {
  struct Case {
    const char* what;
    std::string stream, text;
  } cases[] = {
      {"CIDs through the table", Table(1, kCmap) + Glyphs(1, {100, 101, 34, 35}), "日本AB"},
      {"a CID the table has not, unknown", Table(1, kCmap) + Glyphs(1, {100, 99}), "日#"},
      {"no table, unknown", Glyphs(0, {100, 101}), "##"},
      {"a table not given, unknown", Table(1, kCmap) + Glyphs(2, {100}), "#"},
      // A space glyph, Latin or ideographic, is a gap between words.
      {"spaces", Table(1, kCmap) + Glyphs(1, {34, 1, 35, 102, 100}), "A B 日"},
      // Glyphs set apart by more than their advance are words of their own.
      {"placed apart", Table(1, kCmap) + "QK 1 1 100000 1000000 2 100 100000 0 200000 0 "
                                         "101 100000 0 100000 0 0 0 \n", "日 本"},
      {"a later table replaces", Table(1, kCmap) + Table(1, "beginbfchar <0064> <0041> endbfchar") +
                                     Glyphs(1, {100, 101}), "A#"},
  };
  for (const Case& c : cases) {
    const Outcome o = Convert(kSetup + c.stream + "QP\n", Charset::utf8);
    EXPECT_EQ(StreamEnd::complete, o.end) << c.what << o.message;
    EXPECT_EQ(c.text + "\n\f\n", o.text) << c.what;
  }
}

std::string Block(const std::string& b) { return std::to_string(b.size()) + " " + b + " "; }

// QH t g o: a font's own CIDMap and tables.
std::string Own(int t, int g, int o, const std::string& map, const std::string& cmap,
                const std::string& post = "") {
  return "QH " + std::to_string(t) + " " + std::to_string(g) + " " + std::to_string(o) + " " +
         Block(map) + Block(cmap) + Block(post) + "\n";
}

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// A cmap of one format 6 subtable: 'A' to 'D' are glyphs 1 to 4; and a
// post table that names glyph 1 A (Macintosh name 36).
const std::string kOwnCmap = Bytes({0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12, 0, 6, 0, 18, 0, 0, 0,
                                    0x41, 0, 4, 0, 1, 0, 2, 0, 3, 0, 4});
const std::string kOwnPost = Bytes({0, 2, 0, 0}) + std::string(28, '\0') + Bytes({0, 2, 0, 0, 0, 36});

TEST(Composite, GlyphsReadThroughTheFontsOwnTables) {
  struct Case {
    const char* what;
    std::string stream, text;
  } cases[] = {
      {"a CIDMap string", Own(1, 2, 0, Bytes({0, 0, 0, 4, 0, 1}), kOwnCmap) + Glyphs(1, {1, 2, 0}),
       "DA#"},
      {"past the CIDMap", Own(1, 2, 0, Bytes({0, 4, 0}), kOwnCmap) + Glyphs(1, {0, 1, 5000}), "D##"},
      {"one byte a glyph", Own(1, 1, 0, Bytes({3, 2}), kOwnCmap) + Glyphs(1, {0, 1}), "CB"},
      {"an integer CIDMap paints CIDs as characters", Own(1, 0, 0, "", kOwnCmap) +
       Glyphs(1, {0x41, 0x44, 0x45, 2}), "AD##"},
      {"post names, no cmap", Own(1, 0, -4, "", "", kOwnPost) + Glyphs(1, {5, 4}), "A#"},
      {"the cmap before the post table", Own(1, 1, 0, Bytes({1}), kOwnCmap, kOwnPost) + Glyphs(1, {0}), "A"},
      {"nothing to read by", Own(1, 0, 0, "", "junk", "junk") + Glyphs(1, {1}), "#"},
      {"replaces a collection's table", Table(1, kCmap) + Own(1, 1, 0, Bytes({2}), kOwnCmap) +
       Glyphs(1, {0, 100}), "B#"},
  };
  for (const Case& c : cases) {
    const Outcome o = Convert(kSetup + c.stream + "QP\n", Charset::utf8);
    EXPECT_EQ(StreamEnd::complete, o.end) << c.what << o.message;
    EXPECT_EQ(c.text + "\n\f\n", o.text) << c.what;
  }
}

// Tables that would hold more between them than a stream may make them
// hold are not read: their glyphs are unknown; the tables before them, and
// one that replaces one of those, read as ever.
TEST(Composite, TablesHeldAreBounded) {
  std::string stream;
  for (int t = 1; t <= 129; ++t) stream += Own(t, 0, 0, "", kOwnCmap);  // each marks its codes
  stream += Own(1, 0, 0, "", kOwnCmap);
  const Outcome o =
      Convert(kSetup + stream + Glyphs(1, {0x41}) + Glyphs(128, {0x42}) + Glyphs(129, {0x43}) +
              "QP\n", Charset::utf8);
  EXPECT_EQ(StreamEnd::complete, o.end) << o.message;
  EXPECT_EQ("AB#\n\f\n", o.text);
}

TEST(Composite, MalformedDirectives) {
  struct Case {
    std::string stream, message;
  } cases[] = {
      {"QT 0 1 x\n", "bad table number"},
      {"QT 1 -1 ", "table too long"},
      {"QT 1 99999999 ", "table too long"},
      {"QT 1 1x\n", "expected space in table directive"},
      {"QK 1 0 0 0 70000 ", "placed string too long"},
      {"QK 2 0 0 0 1 1 0 0 0 0 0 0 \n", "undefined font number"},
      {"QH 0 0 0 0  0  0  \n", "bad table number"},
      {"QH 1 5 0 0  0  0  \n", "bad glyph index size"},
      {"QH 1 2 0 0  99999999 ", "table too long"},
      {"QH 1 2 0 2 ab x 0  \n", "number expected"},
  };
  for (const Case& c : cases) {
    const Outcome o = Convert(kSetup + c.stream);
    EXPECT_EQ(StreamEnd::malformed, o.end) << c.stream;
    EXPECT_EQ("malformed report from the interpreter: " + c.message, o.message) << c.stream;
  }
  EXPECT_EQ(StreamEnd::truncated, Convert(kSetup + "QT 1 10 abc").end);
  EXPECT_EQ(StreamEnd::truncated, Convert(kSetup + "QK 1 0 0 0 2 1 0 0 0 0").end);
  EXPECT_EQ(StreamEnd::truncated, Convert(kSetup + "QH 1 2 0 4 ab").end);
}

}  // namespace
