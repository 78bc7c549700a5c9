#pragma once
// What the report stream says, as typed records: the stream parser makes
// them, and the stages after it read them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/pair.h"
#include "stream_contract.h"

// QM: a font's box and advances, in character units.
struct MetricsDirective {
  int32_t number;
  std::array<double, 4> bbox;  // left, bottom, right, top
  std::array<Pair, 256> widths;
  // QG: how far its letters reach above and below the baseline, in
  // character units; 0 0 until a QG gives them.
  double reachUp = 0, reachDown = 0;
};

// QG: the reach of metrics table m's letters.
struct ReachDirective {
  int32_t metrics;
  double up, down;
};

// QE: the glyph index of each code; codes past the stream's count hold
// kUnknownGlyph, and an index the stream may not carry holds -1.
struct EncodingDirective {
  int32_t number;
  std::array<int32_t, 256> glyphs;
};

// QU: codes of an encoding given by the Unicode characters they stand for.
struct UnicodeEntry {
  uint8_t code;
  uint8_t count;  // 1 to kMaxCharacters
  std::array<char32_t, contract::kMaxCharacters> characters;
};
struct UnicodeDirective {
  int32_t encoding;
  int32_t count;  // entries given
  std::array<UnicodeEntry, 256> entries;
};

// QF: a font under one transformation, in reporting (device) units.
struct FontDirective {
  int32_t number;
  Pair xUnit, yUnit;  // images of character-space (1000, 0) and (0, 1000)
  int32_t encoding, metrics;
  int32_t spaceCode;  // its space character's code, or kNoSpaceCode
  // Glyph units per em, as the font's base matrix gives them (1000 in
  // Type 1 fonts, 1 in Type 42); 1000 when the stream gives none.
  double unitsPerEm;
  // Its FontName, at most kLongestFontName bytes; "" when the stream gives
  // none.
  std::string name;
};
constexpr int32_t kLongestFontName = 255;

// QS: one painted string, or one piece of a string longer than the parser
// holds at once. A piece that is not the string's last has no end. QW is
// a whole string, to be cut at its font's spaces, with spacing added to
// each of them; QA one under spacing between its letters.
struct StringDirective {
  int32_t font;
  Pair spaceExtra;  // QW's spacing; none in QS
  // QA: a whole string under spacing between its letters, added after
  // every character, and also after each character of code spacedCode
  // (kNoSpaceCode: none).
  bool spaced;
  Pair letterExtra, charExtra;
  int32_t spacedCode;
  Pair start, end;
  std::string_view bytes;  // valid until the parser reads on
  bool first, last;        // the string's first and last pieces
  // Painting it failed (the end is marked "!"): it ends where painting
  // stopped, and what lies past there was never painted.
  bool failed;
};

// QD (and QR): one call of xshow, yshow or xyshow, each character placed by its
// displacement from the one before; it goes from its origin to its origin
// plus its advance.
struct PlacedDirective {
  int32_t font;
  Pair start;                // the first character's origin
  std::string bytes;
  std::vector<Pair> moves;   // each character's displacement
  Pair end;                  // where painting ended
  bool failed;               // as in StringDirective: it failed at end
};

// QT: the text of a CMap file that maps the CIDs of one character
// collection to Unicode, for the composite strings that name table t.
struct TableDirective {
  int32_t number;
  std::string text;
};

// QH: the tables of a CIDFont that reads its own glyphs, as table t: its
// CIDMap (a CID's glyph is the glyphBytes big-endian bytes at CID times
// glyphBytes in cidMap, or, when glyphBytes is 0, the CID plus offset),
// and its sfnts' cmap and post tables, either of them empty.
struct FontTablesDirective {
  int32_t number;
  int32_t glyphBytes;
  int32_t offset;
  std::string cidMap, cmap, post;
};

// QK: a run of glyphs of a composite font in one descendant font, each
// placed by the displacement of the one before, as QD's.
struct CompositeGlyph {
  int32_t glyph;      // its CID (or code), read through the table
  Pair advance, move;  // its own advance, and the displacement to the next
};
struct CompositeDirective {
  int32_t font;
  int32_t table;       // the QT or QH that reads its CIDs; 0: none, each is unknown
  Pair start;          // the first glyph's origin
  std::vector<CompositeGlyph> glyphs;
  Pair end;
};

// A stream that breaks the format: stops reading it, with what was wrong.
// Every stage reports through this one function.
[[noreturn]] void RejectReport(const char* what);

// What RejectReport throws.
struct MalformedReport {
  const char* what;
};
