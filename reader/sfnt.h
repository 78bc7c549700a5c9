#pragma once
// The characters of a TrueType font's glyphs, from the font's own tables as
// a CIDFont's sfnts carry them: the cmap table, inverted, or the glyph
// names of the post table. Both are the document's bytes: every offset and
// count is checked against them, and no table costs more than a bounded
// amount of work however it is made.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Glyph index -> the character that the cmap's Unicode subtables (formats
// 0, 4, 6 and 12) map to it. Of several, the lowest that is text: no
// control character, surrogate or noncharacter, and outside the private use
// areas unless only those map to it. Glyph 0 (.notdef) is never mapped.
// With codes, also marks there each code point that maps to a glyph: the
// interpreter paints a CID of a font whose CIDMap is an integer as that
// character, through the cmap, when the font has one.
std::unordered_map<uint32_t, char32_t> GlyphCharactersFromCmap(std::string_view cmap,
                                                               std::vector<bool>* codes = nullptr);

// Glyph index -> the character that a format 2 post table names it: a
// name of the standard Macintosh set, or uniXXXX, uXXXX to uXXXXXX.
std::unordered_map<uint32_t, char32_t> GlyphCharactersFromPost(std::string_view post);
