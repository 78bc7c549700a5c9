#pragma once
// Accents painted as strings of their own, as TeX sets them: the rules by
// which such an accent meets its letter, and the letter it makes.
#include <cmath>

#include "reader/face.h"
#include "reader/letters.h"
#include "reader/pair.h"
#include "reader/text.h"

// Whether text is one accent glyph alone. Asked of every string: letters
// and strings of several glyphs are told apart here.
inline bool AccentAlone(const Text& text) {
  const char32_t cp = text.first.cp;
  return !text.empty() && text.first.bytes == text.bytes.size() && (cp == 0x60 || cp >= 0xA8) &&
         AccentOf(cp);
}

// Appends word's continuation s. When s starts back inside the word
// (setBack) and an accent meets a letter there, the two become the
// accented letter, or the letter alone where the character set has none.
void JoinText(Text& word, const Text& s, bool setBack, Charset charset);

// The string from start to end is under the pending word (from wordStart
// to wordEnd, in wordFace) from further back. TeX raises an accent over a
// capital, by less than the font's height.
inline bool SetUnder(Pair wordStart, Pair wordEnd, const Face& wordFace, Pair start, Pair end) {
  if (start.y != end.y || start.x > wordStart.x || wordStart.x >= end.x) return false;
  return std::abs(start.y - wordEnd.y) <= std::abs(wordFace.descent.y - wordFace.ascent.y);
}

// The pending word is an accent alone, and the string a letter under it.
inline bool UnderAccent(const Text& word, Pair wordStart, Pair wordEnd, const Face& wordFace,
                        Pair start, Pair end) {
  return AccentAlone(word) && SetUnder(wordStart, wordEnd, wordFace, start, end);
}

// The pending word is a slash alone, and the string a symbol under it that
// it negates, as TeX centres a slash over a relation (\notin).
inline bool UnderSlash(const Text& word, Pair wordStart, Pair wordEnd, const Face& wordFace,
                       const Text& s, Pair start, Pair end) {
  return word.bytes == "/" && s.first.bytes == s.bytes.size() && Negated(s.first.cp) &&
         SetUnder(wordStart, wordEnd, wordFace, start, end);
}

// The string s is an accent alone that TeX raises over a capital, after
// the word's end: the capital follows from further back. It may join as
// it would on the word's baseline.
inline bool RaisedAccent(const Text& s, Pair start, Pair end, Pair wordStart, Pair wordEnd,
                         const Face& wordFace) {
  if (!AccentAlone(s) || start.y != end.y || wordStart.y != wordEnd.y || start.y >= wordEnd.y)
    return false;
  return wordEnd.y - start.y <= std::abs(wordFace.descent.y - wordFace.ascent.y);
}

// Whether the string s is set back into the word, as an accent over its
// last letter is: a string of one glyph by its middle, a longer one by its
// start, measured along the word's baseline (along), so that a word that
// ends off its baseline (a lowered caret) sets nothing back that starts
// at its end. It must go back further than by.
bool SetBack(const Text& s, Pair start, Pair end, Pair wordEnd, Pair along, double by = 0);
