// Reading a TrueType font's cmap and post tables, bounded by their bytes.
#include "reader/sfnt.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace {

// The bytes of a table: numbers read past its end are 0, so a short
// table reads as one that maps nothing there.
class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  size_t size() const { return b_.size(); }
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint32_t U8(size_t at) const { return Has(at, 1) ? static_cast<unsigned char>(b_[at]) : 0; }
  uint32_t U16(size_t at) const { return Has(at, 2) ? U8(at) << 8 | U8(at + 1) : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) << 16 | U16(at + 2) : 0; }
  std::string_view Sub(size_t at, size_t n) const {
    if (at > b_.size()) return {};
    return b_.substr(at, std::min(n, b_.size() - at));
  }

 private:
  std::string_view b_;
};

constexpr uint32_t kLastGlyph = 0xFFFF;
constexpr char32_t kLastCharacter = 0x10FFFF;
// The most code points that one cmap may map, in all its subtables: a
// table whose ranges claim more, over and over, is read no further.
constexpr uint32_t kMostMapped = 0x220000;
// The most subtables read of one cmap; fonts have a few.
constexpr size_t kMostSubtables = 8;

bool IsPrivateUse(char32_t u) {
  return (u >= 0xE000 && u <= 0xF8FF) || u >= 0xF0000;
}

// How well u stands for a glyph: 0 not at all, 1 a private use character,
// 2 text.
int Rank(char32_t u) {
  if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xD800 && u < 0xE000) || u > kLastCharacter)
    return 0;
  if ((u & 0xFFFE) == 0xFFFE || (u >= 0xFDD0 && u <= 0xFDEF)) return 0;
  return IsPrivateUse(u) ? 1 : 2;
}

class Inverse {
 public:
  Inverse(std::unordered_map<uint32_t, char32_t>& out, std::vector<bool>* codes)
      : out_(out), codes_(codes) {}

  // False once the table has mapped more than it may.
  bool Map(char32_t u, uint32_t glyph) {
    if (++mapped_ > kMostMapped) return false;
    if (glyph == 0 || glyph > kLastGlyph) return true;
    const int rank = Rank(u);
    if (rank == 0) return true;
    if (codes_) {
      if (codes_->empty()) codes_->resize(kLastCharacter + 1);
      (*codes_)[u] = true;
    }
    auto [it, fresh] = out_.emplace(glyph, u);
    if (!fresh) {
      const int had = Rank(it->second);
      if (rank > had || (rank == had && u < it->second)) it->second = u;
    }
    return true;
  }

 private:
  std::unordered_map<uint32_t, char32_t>& out_;
  std::vector<bool>* codes_;
  uint32_t mapped_ = 0;
};

// Format 0: a glyph for each of the codes 0 to 255.
bool ReadFormat0(const Bytes& t, Inverse& inv) {
  for (uint32_t c = 0; c < 256 && t.Has(6 + c, 1); ++c)
    if (!inv.Map(c, t.U8(6 + c))) return false;
  return true;
}

// Format 6: a glyph for each of entryCount codes from firstCode.
bool ReadFormat6(const Bytes& t, Inverse& inv) {
  const uint32_t first = t.U16(6), count = t.U16(8);
  for (uint32_t k = 0; k < count && t.Has(10 + 2 * k, 2); ++k)
    if (!inv.Map(first + k, t.U16(10 + 2 * k))) return false;
  return true;
}

// Format 4: segments of 16-bit codes, each through idDelta or through
// idRangeOffset into the glyph array.
bool ReadFormat4(const Bytes& t, Inverse& inv) {
  const size_t segments = t.U16(6) / 2;
  const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               ranges = deltas + 2 * segments;
  if (!t.Has(ranges, 2 * segments)) return true;
  for (size_t i = 0; i < segments; ++i) {
    const uint32_t start = t.U16(starts + 2 * i), end = t.U16(ends + 2 * i);
    if (start > end) continue;
    const uint32_t delta = t.U16(deltas + 2 * i);
    const size_t rangeAt = ranges + 2 * i;
    const uint32_t range = t.U16(rangeAt);
    for (uint32_t c = start; c <= end; ++c) {
      if (c == 0xFFFF) break;
      uint32_t glyph;
      if (range == 0) {
        glyph = (c + delta) & 0xFFFF;
      } else {
        const size_t at = rangeAt + range + 2 * static_cast<size_t>(c - start);
        if (!t.Has(at, 2)) break;
        glyph = t.U16(at);
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (!inv.Map(c, glyph)) return false;
    }
  }
  return true;
}

// Format 12: groups of codes mapped to consecutive glyphs.
bool ReadFormat12(const Bytes& t, Inverse& inv) {
  const uint32_t groups = t.U32(12);
  for (uint32_t k = 0; k < groups && t.Has(16 + 12 * static_cast<size_t>(k), 12); ++k) {
    const size_t at = 16 + 12 * static_cast<size_t>(k);
    const uint32_t start = t.U32(at), end = std::min<uint32_t>(t.U32(at + 4), kLastCharacter);
    const uint32_t glyph = t.U32(at + 8);
    if (start > end) continue;
    for (uint32_t c = start; c <= end; ++c)
      if (!inv.Map(c, glyph + (c - start))) return false;
  }
  return true;
}

// Whether a subtable of this platform and encoding maps Unicode.
bool IsUnicode(uint32_t platform, uint32_t encoding) {
  return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

}  // namespace

std::unordered_map<uint32_t, char32_t> GlyphCharactersFromCmap(std::string_view cmap,
                                                               std::vector<bool>* codes) {
  std::unordered_map<uint32_t, char32_t> out;
  const Bytes t(cmap);
  Inverse inv(out, codes);
  const uint32_t count = t.U16(2);
  std::set<uint32_t> read;
  for (uint32_t k = 0; k < count && t.Has(4 + 8 * static_cast<size_t>(k), 8); ++k) {
    const size_t rec = 4 + 8 * static_cast<size_t>(k);
    if (!IsUnicode(t.U16(rec), t.U16(rec + 2))) continue;
    const uint32_t offset = t.U32(rec + 4);
    if (!t.Has(offset, 4) || !read.insert(offset).second) continue;
    if (read.size() > kMostSubtables) break;
    const uint32_t format = t.U16(offset);
    // The subtable's own length bounds it too.
    const size_t length = format >= 8 ? t.U32(offset + 4) : t.U16(offset + 2);
    const Bytes sub(t.Sub(offset, length));
    bool more = true;
    switch (format) {
      case 0: more = ReadFormat0(sub, inv); break;
      case 4: more = ReadFormat4(sub, inv); break;
      case 6: more = ReadFormat6(sub, inv); break;
      case 12: more = ReadFormat12(sub, inv); break;
      default: break;
    }
    if (!more) break;
  }
  return out;
}

namespace {

// The characters of the standard Macintosh glyph names, which post tables
// number 0 to 257; 0 for those that stand for none.
constexpr char32_t kMacCharacters[258] = {
    0x0000, 0x0000, 0x0000, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032,
    0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048,
    0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E,
    0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069,
    0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x00C4,
    0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1,
    0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0,
    0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8,
    0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC,
    0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF,
    0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E,
    0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3,
    0x00D4, 0x0000, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8,
    0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, 0x0141, 0x0142, 0x0160, 0x0161, 0x017D,
    0x017E, 0x00A6, 0x00D0, 0x00F0, 0x00DD, 0x00FD, 0x00DE, 0x00FE, 0x2212, 0x00D7, 0x00B9,
    0x00B2, 0x00B3, 0x00BD, 0x00BC, 0x00BE, 0x20A3, 0x011E, 0x011F, 0x0130, 0x015E, 0x015F,
    0x0106, 0x0107, 0x010C, 0x010D, 0x0111
};

int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// uniXXXX, uXXXX to uXXXXXX (upper-case digits), a suffix after a period
// dropped; 0 for any other name.
char32_t CharacterOfName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  std::string_view digits;
  if (name.size() == 7 && name.substr(0, 3) == "uni") digits = name.substr(3);
  else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') digits = name.substr(1);
  else return 0;
  char32_t u = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    u = u * 16 + static_cast<char32_t>(d);
  }
  return u <= kLastCharacter ? u : 0;
}

}  // namespace

std::unordered_map<uint32_t, char32_t> GlyphCharactersFromPost(std::string_view post) {
  std::unordered_map<uint32_t, char32_t> out;
  const Bytes t(post);
  if (t.U32(0) != 0x00020000) return out;
  const uint32_t glyphs = t.U16(32);
  const size_t indexes = 34, names = indexes + 2 * static_cast<size_t>(glyphs);
  if (!t.Has(indexes, 2 * static_cast<size_t>(glyphs))) return out;
  // The names past the standard ones, each a length byte and its bytes;
  // no index reaches past the last that 16 bits can give.
  std::vector<std::string_view> own;
  for (size_t at = names; at < t.size() && own.size() < 0x10000 - 258;) {
    const size_t n = t.U8(at);
    own.push_back(t.Sub(at + 1, n));
    at += 1 + n;
  }
  for (uint32_t g = 1; g < glyphs; ++g) {
    const uint32_t index = t.U16(indexes + 2 * g);
    char32_t u = 0;
    if (index < 258) u = kMacCharacters[index];
    else if (index - 258 < own.size()) u = CharacterOfName(own[index - 258]);
    if (u != 0 && Rank(u) > 0) out.emplace(g, u);
  }
  return out;
}
