// Reading the glyphs of composite fonts through their collections' CMaps.
#include "reader/composite.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include "reader/sfnt.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The CMap's text as tokens: hex strings, brackets, and words.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, "" at the end. A hex string comes with its brackets.
  std::string_view Next() {
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) return {};
      if (text_[pos_] != '%') break;
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }
    const size_t from = pos_;
    const char c = text_[pos_++];
    if (c == '<') {
      while (pos_ < text_.size() && text_[pos_++] != '>') {
      }
    } else if (c != '[' && c != ']') {
      while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '<' &&
             text_[pos_] != '[' && text_[pos_] != ']' && text_[pos_] != '%')
        ++pos_;
    }
    return text_.substr(from, pos_ - from);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool IsHex(std::string_view t) { return t.size() >= 2 && t.front() == '<' && t.back() == '>'; }

// A hex digit's value, or -1 for anything else, which hex strings skip.
int HexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// A hex string's bytes as one number (a source code), or -1.
int64_t CodeOf(std::string_view t) {
  int64_t v = 0;
  int digits = 0;
  for (char c : t.substr(1, t.size() - 2)) {
    const int d = HexDigit(c);
    if (d < 0) continue;
    if (++digits > 8) return -1;
    v = v * 16 + d;
  }
  return digits > 0 ? v : -1;
}

// A hex string's bytes as UTF-16BE units.
std::vector<char16_t> UnitsOf(std::string_view t) {
  std::vector<char16_t> units;
  uint32_t v = 0;
  int digits = 0;
  for (char c : t.substr(1, t.size() - 2)) {
    const int d = HexDigit(c);
    if (d < 0) continue;
    v = v * 16 + static_cast<uint32_t>(d);
    if (++digits == 4) {
      units.push_back(static_cast<char16_t>(v));
      v = 0;
      digits = 0;
    }
  }
  return units;
}

std::u32string Decode(const std::vector<char16_t>& units) {
  std::u32string out;
  const int32_t length = static_cast<int32_t>(units.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units.data(), i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

// No CID lies past this: a range that says otherwise is cut there.
constexpr int64_t kLastCid = 0xFFFF;
// The most CIDs that one table's entries may set, over all its ranges: a
// collection's CMap sets some tens of thousands, and a text that claims
// more, range after range, is read no further.
constexpr int64_t kMostSet = 1 << 22;

bool IsBlankUnit(char16_t u) { return u == 0x20 || u == 0xA0 || u == 0x3000; }

// What a CID's destination is kept as. One of more characters than a
// glyph may stand for can only be a space (all blanks) or unknown, and is
// kept as one character that reads so, however long the text made it.
std::u32string Kept(const std::vector<char16_t>& units) {
  // No character takes more than two units.
  if (units.size() <= 2 * contract::kMaxCharacters) {
    std::u32string cps = Decode(units);
    if (cps.size() <= contract::kMaxCharacters) return cps;
  }
  return std::all_of(units.begin(), units.end(), IsBlankUnit) ? U" " : U"\uFFFD";
}

}  // namespace

std::unordered_map<int32_t, std::u32string> ReadCidTable(std::string_view cmap) {
  std::unordered_map<int32_t, std::u32string> table;
  Tokens tokens(cmap);
  int64_t set = 0;
  for (std::string_view t = tokens.Next(); !t.empty() && set <= kMostSet; t = tokens.Next()) {
    if (t == "beginbfchar") {
      for (;;) {
        std::string_view from = tokens.Next();
        if (!IsHex(from)) break;
        std::string_view to = tokens.Next();
        if (!IsHex(to)) break;
        const int64_t cid = CodeOf(from);
        if (cid >= 0 && cid <= kLastCid) table[static_cast<int32_t>(cid)] = Kept(UnitsOf(to));
        ++set;
      }
    } else if (t == "beginbfrange") {
      for (;;) {
        std::string_view lo = tokens.Next();
        if (!IsHex(lo)) break;
        std::string_view hi = tokens.Next();
        if (!IsHex(hi)) break;
        const int64_t first = CodeOf(lo);
        const int64_t last = std::min(CodeOf(hi), kLastCid);
        std::string_view to = tokens.Next();
        if (to == "[") {
          // One destination for each code.
          int64_t cid = first;
          for (std::string_view d = tokens.Next(); IsHex(d); d = tokens.Next(), ++cid, ++set)
            if (cid >= 0 && cid <= last) table[static_cast<int32_t>(cid)] = Kept(UnitsOf(d));
          continue;
        }
        if (!IsHex(to)) break;
        // The destination's last unit counts up through the range.
        std::vector<char16_t> units = UnitsOf(to);
        if (units.empty() || first < 0) continue;
        // A destination too long to stand for a glyph reads the same
        // through the range, but where its last unit makes it all blanks.
        const bool tooLong = units.size() > 2 * contract::kMaxCharacters;
        const bool blankBefore = std::all_of(units.begin(), units.end() - 1, IsBlankUnit);
        for (int64_t cid = first; cid <= last && set <= kMostSet; ++cid, ++set) {
          table[static_cast<int32_t>(cid)] =
              !tooLong ? Kept(units) : blankBefore && IsBlankUnit(units.back()) ? U" " : U"\uFFFD";
          ++units.back();
        }
      }
    }
  }
  return table;
}

// A table's weight against kMostHeld: its entries, and the marks of the
// codes that an integer CIDMap paints, as many as a small table's entries.
size_t CompositeText::Weight(const Table& t) {
  constexpr size_t kCodesWeight = 1 << 15;
  return t.characters.size() + t.glyphCharacters.size() + (t.cmapCodes.empty() ? 0 : kCodesWeight);
}

CompositeText::Table& CompositeText::Fresh(int32_t number) {
  Table& table = tables_[number];
  held_ -= Weight(table);
  table = Table{};
  return table;
}

void CompositeText::Add(const TableDirective& t) {
  Table& table = Fresh(t.number);
  if (held_ >= kMostHeld) return;
  table.characters = ReadCidTable(t.text);
  held_ += Weight(table);
}

void CompositeText::Add(const FontTablesDirective& h) {
  Table& table = Fresh(h.number);
  if (held_ >= kMostHeld) return;
  table.glyphBytes = h.glyphBytes;
  table.offset = h.offset;
  table.cidMap = h.cidMap;
  table.glyphCharacters =
      GlyphCharactersFromCmap(h.cmap, h.glyphBytes == 0 ? &table.cmapCodes : nullptr);
  if (table.glyphCharacters.empty()) table.glyphCharacters = GlyphCharactersFromPost(h.post);
  held_ += Weight(table);
}

std::u32string CompositeText::OwnCharacters(const Table& t, int32_t cid) {
  if (t.glyphCharacters.empty() || cid < 0) return {};
  if (!t.cmapCodes.empty()) {
    if (static_cast<size_t>(cid) >= t.cmapCodes.size() || !t.cmapCodes[static_cast<size_t>(cid)])
      return {};
    return std::u32string(1, static_cast<char32_t>(cid));
  }
  int64_t glyph = 0;
  if (t.glyphBytes == 0) {
    glyph = int64_t{cid} + t.offset;
  } else {
    const size_t at = static_cast<size_t>(cid) * static_cast<size_t>(t.glyphBytes);
    if (at > t.cidMap.size() || t.cidMap.size() - at < static_cast<size_t>(t.glyphBytes))
      return {};
    for (int32_t k = 0; k < t.glyphBytes; ++k)
      glyph = glyph << 8 | static_cast<unsigned char>(t.cidMap[at + static_cast<size_t>(k)]);
  }
  if (glyph < 0 || glyph > UINT32_MAX) return {};
  const auto found = t.glyphCharacters.find(static_cast<uint32_t>(glyph));
  if (found == t.glyphCharacters.end()) return {};
  return std::u32string(1, found->second);
}

int32_t CompositeText::Entry(Table* table, int32_t glyph) {
  if (!table) return contract::kUnknownGlyph;
  Table& t = *table;
  if (auto e = t.entries.find(glyph); e != t.entries.end()) return e->second;
  int32_t entry = contract::kUnknownGlyph;
  std::u32string own;
  const std::u32string* cpsOf = nullptr;
  if (auto c = t.characters.find(glyph); c != t.characters.end()) {
    cpsOf = &c->second;
  } else if (own = OwnCharacters(t, glyph); !own.empty()) {
    cpsOf = &own;
  }
  if (cpsOf) {
    const std::u32string& cps = *cpsOf;
    bool blank = !cps.empty();
    bool known = !cps.empty() && cps.size() <= contract::kMaxCharacters;
    for (char32_t u : cps) {
      blank = blank && (u == 0x20 || u == 0xA0 || u == 0x3000);
      known = known && StandsForGlyph(u);
    }
    if (blank) entry = kNoEntry;
    else if (known) entry = glyphs_.Register(cps.data(), cps.size());
  }
  t.entries.emplace(glyph, entry);
  return entry;
}

void CompositeText::Add(const Font& f, const CompositeDirective& k) {
  Pair at = k.start;
  const auto found = tables_.find(k.table);
  Table* const table = found == tables_.end() ? nullptr : &found->second;
  for (const CompositeGlyph& g : k.glyphs) {
    const int32_t entry = Entry(table, g.glyph);
    if (entry != kNoEntry) {
      glyph_.clear();
      glyphs_.TranslateEntry(entry, glyph_);
      words_.AddString(f, Rounded(at), Rounded({at.x + g.advance.x, at.y + g.advance.y}), glyph_);
    }
    at.x += g.move.x;
    at.y += g.move.y;
  }
}
