// Accents meeting their letters: an accent string joined to a word, and
// where it stands against the word.
#include "reader/accents.h"

#include <string>

#include "reader/encode.h"
#include "reader/letters.h"

namespace {

// Whether an accent is set over cp as over its letter: a letter, or in
// UTF-8 a symbol that the stroke negates (Latin-1 has none such, and keeps
// the stroke as a slash beside it).
bool Takes(char32_t cp, char32_t accent, Charset charset) {
  return IsLetter(cp) || (accent == 0x0338 && charset == Charset::utf8 && Negated(cp));
}

}  // namespace

void JoinText(Text& word, const Text& s, bool setBack, Charset charset) {
  const char32_t wordAccent = AccentOf(word.last.cp), sAccent = AccentOf(s.first.cp);
  const bool letterFirst =
      setBack && sAccent && Takes(word.last.cp, sAccent, charset) && !wordAccent;
  const bool accentFirst =
      setBack && !letterFirst && wordAccent && Takes(s.first.cp, wordAccent, charset) && !sAccent;
  if (!letterFirst && !accentFirst) {
    word.bytes += s.bytes;
    word.width += s.width;
    word.last = s.last;
    return;
  }
  const GlyphMark letter = letterFirst ? word.last : s.first;
  const char32_t accent = AccentOf(letterFirst ? s.first.cp : word.last.cp);
  // The letter's own text, kept when no accented character exists.
  std::string letterText = letterFirst ? word.bytes.substr(word.bytes.size() - letter.bytes)
                                       : s.bytes.substr(0, letter.bytes);
  word.bytes.resize(word.bytes.size() - word.last.bytes);
  word.width -= word.last.width;
  GlyphMark mark = letter;
  if (char32_t composed = Compose(letter.cp, accent)) {
    std::string latin1;
    AppendLatin1(composed, latin1);
    letterText.clear();
    if (charset == Charset::latin1) letterText = latin1;
    else AppendUtf8(composed, letterText);
    // A negation, which Latin-1 keeps as the slash and the symbol, is as
    // wide as those two.
    bool negation = accent == 0x0338 && composed != 0x0141 && composed != 0x0142;
    mark = {composed, static_cast<uint32_t>(letterText.size()),
            negation ? word.last.width + s.first.width : static_cast<uint32_t>(latin1.size())};
  } else if (charset == Charset::utf8 && accent != 0x0338) {
    // No character has both: the letter and the combining accent, as
    // Unicode's composed form of the two is.
    AppendUtf8(accent, letterText);
    mark.bytes = static_cast<uint32_t>(letterText.size());
  }
  word.bytes += letterText;
  word.width += mark.width;
  word.bytes.append(s.bytes, s.first.bytes);
  word.width += s.width - s.first.width;
  word.last = s.bytes.size() == s.first.bytes ? mark : s.last;
}

bool SetBack(const Text& s, Pair start, Pair end, Pair wordEnd, Pair along, double by) {
  Pair at = start;
  if (s.first.bytes == s.bytes.size()) at = {(start.x + end.x) / 2, (start.y + end.y) / 2};
  return Dot({at.x - wordEnd.x, at.y - wordEnd.y}, along) < -by;
}
