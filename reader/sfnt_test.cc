// The characters of TrueType glyphs from cmap and post tables, good and
// hostile.
#include "reader/sfnt.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

std::string U16(uint32_t v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }

// A cmap of one subtable, of platform 3 and this encoding.
std::string Cmap(const std::string& sub, uint32_t encoding = 1) {
  return U16(0) + U16(1) + U16(3) + U16(encoding) + U32(12) + sub;
}

struct Segment {
  uint32_t start, end, delta, range;
};
// Format 4; glyphs is the glyph array after the range offsets.
std::string Format4(std::vector<Segment> segs, const std::vector<uint32_t>& glyphs = {}) {
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  std::string ends, starts, deltas, ranges, array;
  for (const Segment& s : segs) {
    ends += U16(s.end);
    starts += U16(s.start);
    deltas += U16(s.delta);
    ranges += U16(s.range);
  }
  for (uint32_t g : glyphs) array += U16(g);
  const std::string body = U16(2 * segs.size()) + U16(0) + U16(0) + U16(0) + ends + U16(0) +
                           starts + deltas + ranges + array;
  return U16(4) + U16(static_cast<uint32_t>(body.size() + 6)) + U16(0) + body;
}

std::string Format12(const std::vector<std::array<uint32_t, 3>>& groups) {
  std::string body;
  for (const auto& g : groups) body += U32(g[0]) + U32(g[1]) + U32(g[2]);
  return U16(12) + U16(0) + U32(static_cast<uint32_t>(16 + body.size())) + U32(0) +
         U32(static_cast<uint32_t>(groups.size())) + body;
}

TEST(Cmap, EachFormatInverted) {
  std::string zero = U16(0) + U16(262) + U16(0);
  for (int c = 0; c < 256; ++c) zero += static_cast<char>(c == 'A' ? 7 : 0);
  // Segment 'a'-'c' through the glyph array: its offset counts from its own
  // range offset, two entries (the end segment's) before the array.
  struct Case {
    const char* what;
    std::string cmap;
    std::vector<std::pair<uint32_t, char32_t>> expected;
    size_t size;
  } cases[] = {
      {"format 0", Cmap(zero), {{7, U'A'}}, 1},
      {"format 4 by delta", Cmap(Format4({{0x41, 0x43, 0x10000 - 0x40, 0}})),
       {{1, U'A'}, {3, U'C'}}, 3},
      {"format 4 through the array", Cmap(Format4({{0x61, 0x63, 0, 4}}, {9, 0, 11})),
       {{9, U'a'}, {11, U'c'}}, 2},
      {"format 6", Cmap(U16(6) + U16(16) + U16(0) + U16(0x3B1) + U16(3) + U16(4) + U16(5) + U16(0)),
       {{4, U'\u03B1'}, {5, U'\u03B2'}}, 2},
      {"format 12", Cmap(Format12({{0x1F600, 0x1F601, 20}, {0x4E00, 0x4E00, 5}}), 10),
       {{20, U'\U0001F600'}, {21, U'\U0001F601'}, {5, U'\u4E00'}}, 3},
      // Of several characters of one glyph, the lowest that is text.
      {"the lowest", Cmap(Format12({{0x1D5AA, 0x1D5AA, 3}, {0x4B, 0x4B, 3}, {0x212A, 0x212A, 3}}), 10),
       {{3, U'K'}}, 1},
      {"text before private use", Cmap(Format12({{0x41, 0x41, 3}, {0xE000, 0xE000, 3}}), 10),
       {{3, U'A'}}, 1},
      {"private use alone", Cmap(Format12({{0xE000, 0xE000, 3}}), 10), {{3, U'\uE000'}}, 1},
      {"controls and glyph 0", Cmap(Format12({{0x0, 0x1F, 1}, {0x41, 0x41, 0}}), 10), {}, 0},
      {"not Unicode", Cmap(Format12({{0x41, 0x41, 3}}), 0), {}, 0},
  };
  for (const Case& c : cases) {
    const auto got = GlyphCharactersFromCmap(c.cmap);
    EXPECT_EQ(c.size, got.size()) << c.what;
    for (const auto& [glyph, u] : c.expected) {
      const auto it = got.find(glyph);
      ASSERT_NE(got.end(), it) << c.what << " glyph " << glyph;
      EXPECT_EQ(u, it->second) << c.what;
    }
  }
}

// Under an integer CIDMap the codes that map to a glyph are the CIDs read.
TEST(Cmap, CodesMarked) {
  std::vector<bool> codes;
  GlyphCharactersFromCmap(Cmap(Format4({{0x41, 0x42, 1, 0}})), &codes);
  ASSERT_FALSE(codes.empty());
  EXPECT_TRUE(codes[0x41] && codes[0x42]);
  EXPECT_FALSE(codes[0x43] || codes[0x40]);
}

// Every prefix of good tables, and tables that lie, end in bounded work
// with what they hold.
TEST(Cmap, TruncatedAndHostile) {
  const std::string good[] = {Cmap(Format4({{0x61, 0x63, 0, 4}}, {9, 0, 11})),
                              Cmap(Format12({{0x41, 0x5A, 3}}), 10)};
  for (const std::string& t : good)
    for (size_t n = 0; n <= t.size(); ++n) {
      const auto got = GlyphCharactersFromCmap(t.substr(0, n));
      EXPECT_LE(got.size(), 26u);
    }
  // Whole ranges of every code, many times over, overlapping: read once.
  std::vector<std::array<uint32_t, 3>> wide(2000, {0, 0xFFFFFFFF, 1});
  EXPECT_LE(GlyphCharactersFromCmap(Cmap(Format12(wide), 10)).size(), 0x10000u);
  std::vector<Segment> segs(3000, {0, 0xFFFE, 1, 0});
  EXPECT_LE(GlyphCharactersFromCmap(Cmap(Format4(segs))).size(), 0x10000u);
  // Many records of one subtable, and records past the end.
  std::string many = U16(0) + U16(0xFFFF);
  for (int k = 0; k < 2000; ++k) many += U16(3) + U16(10) + U32(4 + 8 * 2000);
  many += U16(3) + U16(10) + U32(0xFFFFFFF0);
  many += Format12({{0, 0x10FFFF, 1}});
  EXPECT_LE(GlyphCharactersFromCmap(many).size(), 0x10000u);
  // A glyph array offset past the table, counts past the data.
  EXPECT_TRUE(GlyphCharactersFromCmap(Cmap(Format4({{0x61, 0x63, 0, 0xFFF0}}))).empty());
  EXPECT_TRUE(GlyphCharactersFromCmap(
                  Cmap(U16(12) + U16(0) + U32(0xFFFFFFFF) + U32(0) + U32(0xFFFFFFFF), 10))
                  .empty());
  EXPECT_TRUE(GlyphCharactersFromCmap(Cmap(U16(6) + U16(10) + U16(0) + U16(0x41) + U16(0xFFFF))).empty());
}

std::string Post(const std::vector<uint32_t>& indexes, const std::string& names) {
  std::string t = U32(0x00020000) + std::string(28, '\0') + U16(static_cast<uint32_t>(indexes.size()));
  for (uint32_t i : indexes) t += U16(i);
  return t + names;
}

TEST(Post, NamesRead) {
  // 36 is A among the Macintosh names, 124 odieresis; then "uni1E9E",
  // "u1F600", "ampersand.sc" (no rule gives it), "uniXYZW".
  const std::string names = std::string("\x07uni1E9E\x06u1F600\x0c" "ampersand.sc\x07uniXYZW");
  const std::string post = Post({0, 36, 124, 258, 259, 260, 261, 262, 3}, names);
  const auto got = GlyphCharactersFromPost(post);
  const std::pair<uint32_t, char32_t> expected[] = {
      {1, U'A'}, {2, U'\u00F6'}, {3, U'\u1E9E'}, {4, U'\U0001F600'}, {8, U' '}};
  EXPECT_EQ(std::size(expected), got.size());
  for (const auto& [g, u] : expected) {
    const auto it = got.find(g);
    ASSERT_NE(got.end(), it) << g;
    EXPECT_EQ(u, it->second) << g;
  }
  // Every prefix; other formats give none.
  for (size_t n = 0; n <= post.size(); ++n) EXPECT_LE(GlyphCharactersFromPost(post.substr(0, n)).size(), 5u);
  EXPECT_TRUE(GlyphCharactersFromPost(U32(0x00030000) + post.substr(4)).empty());
  EXPECT_TRUE(GlyphCharactersFromPost(Post({0, 0xFFFF, 300}, "")).empty());
}

}  // namespace
