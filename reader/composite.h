#pragma once
// Text in composite fonts: each glyph of a QK run is read through the
// table of its character collection that QT gave, a CMap from CIDs to
// Unicode, and placed on its own, from its origin to its origin plus its
// advance, as the characters of QD are. A CIDFont of no such collection
// may carry its own means (QH): its CIDMap to TrueType glyphs, and the
// characters its cmap or post table gives them. A CID that no table reads
// is unknown ("#").
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/fonts.h"
#include "reader/glyphs.h"
#include "reader/records.h"
#include "reader/text.h"
#include "reader/words.h"

// CMap text as the interpreter's files hold it: each bfchar and bfrange
// entry, from a source code to UTF-16BE characters, gives cid ->
// characters; one of more characters than a glyph may stand for gives " "
// if they are all blanks, else U+FFFD, which both read as those would.
// What is no such entry is passed over, and so is the text past some
// millions of CIDs set.
std::unordered_map<int32_t, std::u32string> ReadCidTable(std::string_view cmap);

class CompositeText {
 public:
  CompositeText(GlyphTranslator& glyphs, WordAssembler& words) : glyphs_(glyphs), words_(words) {}

  void Add(const TableDirective& t);
  void Add(const FontTablesDirective& h);
  void Add(const Font& f, const CompositeDirective& k);

 private:
  struct Table {
    std::unordered_map<int32_t, std::u32string> characters;
    // Of QH: how a CID finds its glyph, and each glyph's character.
    int32_t glyphBytes = 0, offset = 0;
    std::string cidMap;
    std::unordered_map<uint32_t, char32_t> glyphCharacters;
    std::vector<bool> cmapCodes;  // of an integer CIDMap: the CIDs painted as characters
    std::unordered_map<int32_t, int32_t> entries;  // the translator's, made as CIDs come
  };
  // The translator's entry for the glyph of a table (none: unknown), or
  // kNoEntry for a space.
  int32_t Entry(Table* table, int32_t glyph);
  static std::u32string OwnCharacters(const Table& t, int32_t cid);
  static constexpr int32_t kNoEntry = -1;
  // Table number's table, emptied, its weight taken off held_.
  Table& Fresh(int32_t number);
  static size_t Weight(const Table& t);
  // What the tables may hold between them: a stream of table after table
  // would otherwise hold memory without bound. Past it a new table is not
  // read, and its glyphs are unknown.
  static constexpr size_t kMostHeld = 1 << 22;

  GlyphTranslator& glyphs_;
  WordAssembler& words_;
  std::unordered_map<int32_t, Table> tables_;
  size_t held_ = 0;  // the tables' weight
  Text glyph_;
};
