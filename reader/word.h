#pragma once
// A word as it goes from the word assembler to the page stage, and from
// the page stage to the text sink: its text, where it lies, and how it is
// set on its line. Each fact about it is a field of its own: no stage
// reads one out of its text.
#include <string_view>

#include "reader/geometry.h"

enum class Separator { none, space, newline };

// The byte that a separator other than none is written as.
inline char SeparatorByte(Separator s) { return s == Separator::space ? ' ' : '\n'; }

struct Word {
  // In the output's character set; valid until the call that takes the
  // word returns.
  std::string_view text;
  // Where it lies on the page. The page stage orders words by it; the
  // sink reads none of it.
  Placed box{};
  // What stands in front of it: nothing (it is part of the word before
  // it), a space, or a line break.
  Separator separator = Separator::none;
  // In UTF-8 only: it was placed left of its line's last word, as
  // right-to-left script goes on. The sink, which holds every line in
  // visual order, sets it left of the word it was placed against, with a
  // space between them.
  bool leftward = false;
  // Of a word placed leftward: it touches the word left of where it goes,
  // and no space stands between them.
  bool joinedLeft = false;
  // The face of its first piece, which is what the box sink tells of it.
  const Face* face = nullptr;
  // Its glyphs were painted right to left: it grew leftward, or it was
  // placed left of its line's last word (in either character set).
  bool paintedLeftward = false;
};
