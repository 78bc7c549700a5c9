#pragma once
// A face: what the word assembler and the geometry of words need of a font,
// which is how it is set on the page. A source of glyphs gives each of its
// fonts one, and keeps it at one address for the whole job: the word
// assembler knows a font by that address.
#include <string_view>

#include "reader/pair.h"

// Whether a font of this name is one of music notation (LilyPond's
// Emmentaler and feta, the SMuFL fonts): its noteheads, clefs and rests
// are named for what they draw and carry no character.
bool NotationFont(std::string_view name);

struct Face {
  // Images of character-space (1000, 0) and (0, 1000) on the page: the
  // way its text runs, and its glyphs' up, with their size.
  Pair xUnit, yUnit;
  Pair descent, ascent;  // from the baseline to the bottom and to the top of its box
  double wordSpace;      // the length of its space character's advance; 0 when it has none
  double em;             // its em, by which gaps are judged: |yUnit| in most fonts
  // Its glyphs come each at the place the document gives it, with its own
  // advance (as in a PDF), not spread from a string's ends: a gap inside a
  // word is a kern alone, and a narrower gap breaks a word.
  bool placedExactly = false;
  // Its name as the document gives it; "" when the source has none. The
  // source keeps it for as long as the face.
  std::string_view name = {};
  bool notation = false;  // a font of music notation, by its name (NotationFont)
  // From the baseline to its glyphs' bottom and top, as its descenders and
  // ascenders reach (not its whole box): a word's box as written out.
  Pair textDescent{}, textAscent{};
};
