// Word and line assembly: strings join into words by their positions, and
// each word gets a space or a newline in front of it by its box, measured
// along and across the way its text reads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "reader/glyphs.h"
#include "reader/reader.h"

namespace {

// A string joins the pending word when the gap between them is shorter than
// this fraction of their smaller advance per byte...
constexpr double kJoinFraction = 0.3;
// ... held between what the fonts say a word space is. Inside words
// typesetters put kerns, tracking, italic corrections (about 0.1 em) and
// thin spaces of 1/6 em; between words groff never sets less than the
// font's space, and TeX shrinks its spaces to about 2/3 of their width,
// 0.19 em in Times and 0.22 em in Computer Modern.
//
// A gap below the join limit never breaks a word: kInWordSpace of the
// font's space character (a 1/6-em thin space is 0.67 of a Times space),
// but no less than kThinSpaceEm and no more than kInWordEm, so that a thin
// space joins in fonts with a narrow space, and half a character is still
// a break in a typewriter font, whose space is 0.6 em. A gap of
// kWordSpace of the font's space always breaks the word. Where the font
// changes, italic corrections widen the gap: up to kFontChangeEm joins
// (groff sets an italic f 0.197 em after an upright letter). Fonts without
// a space character (TeX's, whose italic corrections are small) break from
// kWordSpaceEm on.
constexpr double kInWordSpace = 0.72;
constexpr double kWordSpace = 0.9;
constexpr double kThinSpaceEm = 0.175;
constexpr double kInWordEm = 0.2;
constexpr double kWordSpaceEm = 0.185;
constexpr double kFontChangeEm = 0.21;
// A pending word that would grow past this many bytes is written out and
// the string starts a word of its own: text painted over and over at one
// spot would otherwise hold memory without bound.
constexpr size_t kLongestWord = 64 * 1024;

// A word's box in the frame of its reading (see Frame): x along the
// baseline, y across it.
struct WordBox {
  int64_t minX, maxY, maxX, minY;
};

// The separator is decided in the frame of the text's own direction: unit
// vectors in device space along the baseline, the way the text reads, and
// across it. A word that continues the previous one along its baseline
// gets a space; one on another baseline gets a newline; a word that reads
// another way than the one before it starts its own line. Text running up,
// down or upside down thus reads as its lines, in the order painted,
// whatever the page's orientation, and a turned label between level lines
// is a line of its own.
struct Frame {
  Pair along, across;
};

// The device's own frame: left to right, lines down a y-down page. Level
// text (see Level) keeps it exactly, so that its boxes, and with them its
// bytes, are what the page-box rule has always given; a turned frame is
// used only for text that runs some other way.
constexpr Frame kPageFrame = {{1, 0}, {0, 1}};

// Two words read the same way when their baselines are turned from each
// other by less than this sine (about six degrees): text set along a gentle
// curve stays on its line, while a label turned from its title does not.
constexpr double kSameWaySine = 0.1;

// A word whose end lies more than this many ems behind its start, against
// its font's advance, reads backward: its frame is turned round. Smaller
// set-backs are accents and kerns.
constexpr double kBackwardEms = 0.25;

// What the next word's separator is decided against: the word's corners,
// its frame and its box in that frame.
struct Placed {
  Pair corners[4];
  Frame frame;
  WordBox box;
};

std::FILE* out;  // the page text

// Word assembly: the pending word and the page written so far.
double boxScale;
Text wordText;  // empty: no pending word
int32_t wordFont;
Pair wordStart, wordEnd;
int pageHasWords;
Placed lastWord;
Text stringText;  // one string directive's translated text

// Boxes of text far off the page stay apart from those on it; the bound
// keeps the middle of a box from overflowing.
int64_t FloorToInt(double v) {
  constexpr double bound = 0x1p62;
  return static_cast<int64_t>(std::clamp(std::floor(v), -bound, bound));
}

double Dot(Pair a, Pair b) { return a.x * b.x + a.y * b.y; }

// The frame of a word from start to end in font f: its font's advance,
// turned round when the word runs back against it, or the run itself for a
// font that has no advance. Across is a quarter turn from along; which
// side the following line lies on does not matter, since the rule asks only
// whether a word's middle falls within the previous word's extent.
Frame WordFrame(const FontRecord& f, Pair start, Pair end) {
  Pair run = {end.x - start.x, end.y - start.y};
  Pair dir = f.xUnit;
  double em2 = Dot(dir, dir);  // the em squared
  if (em2 == 0 || !std::isfinite(em2)) {
    dir = run;
    em2 = Dot(dir, dir);
    if (em2 == 0 || !std::isfinite(em2)) return kPageFrame;
  } else if (Dot(run, dir) < -kBackwardEms * em2) {
    dir = {-dir.x, -dir.y};
  }
  if (Level(dir)) return kPageFrame;
  double em = std::sqrt(em2);
  Pair along = {dir.x / em, dir.y / em};
  return {along, {-along.y, along.x}};
}

bool operator==(const Frame& a, const Frame& b) {
  return a.along.x == b.along.x && a.along.y == b.along.y && a.across.x == b.across.x &&
         a.across.y == b.across.y;
}

bool SameWay(const Frame& a, const Frame& b) {
  double turn = a.along.x * b.along.y - a.along.y * b.along.x;
  return Dot(a.along, b.along) > 0 && std::abs(turn) < kSameWaySine;
}

// The box of a word's corners in frame fr, rounded down.
WordBox BoxIn(const Frame& fr, const Pair (&corners)[4]) {
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Pair& c : corners) {
    double along = Dot(c, fr.along), across = Dot(c, fr.across);
    minX = std::min(minX, along);
    maxX = std::max(maxX, along);
    minY = std::min(minY, across);
    maxY = std::max(maxY, across);
  }
  return {FloorToInt(boxScale * minX), FloorToInt(boxScale * maxY),
          FloorToInt(boxScale * maxX), FloorToInt(boxScale * minY)};
}

// Writes the pending word with the separator that its box asks for, both
// boxes taken in the frame of the word.
void Output() {
  const FontRecord& f = *LookupFont(wordFont);
  Placed word = {{
                     {wordStart.x + f.descent.x, wordStart.y + f.descent.y},
                     {wordEnd.x + f.descent.x, wordEnd.y + f.descent.y},
                     {wordStart.x + f.ascent.x, wordStart.y + f.ascent.y},
                     {wordEnd.x + f.ascent.x, wordEnd.y + f.ascent.y},
                 },
                 WordFrame(f, wordStart, wordEnd),
                 {}};
  word.box = BoxIn(word.frame, word.corners);
  if (pageHasWords) {
    bool space = false;
    if (SameWay(word.frame, lastWord.frame)) {
      const WordBox& b = word.box;
      WordBox lastBox =
          word.frame == lastWord.frame ? lastWord.box : BoxIn(word.frame, lastWord.corners);
      int64_t mid = (b.minY + b.maxY) / 2;
      // A flat previous word gives no line to compare with: stay on it.
      bool lastIsFlat = lastBox.minX < lastBox.maxX && lastBox.maxY <= lastBox.minY;
      bool sameLine = b.minX < b.maxX && b.minY < b.maxY && b.minX >= lastBox.minX &&
                      lastBox.minY <= mid && mid <= lastBox.maxY;
      space = lastIsFlat || sameLine;
    }
    putc_unlocked(space ? ' ' : '\n', out);
  }
  fwrite_unlocked(wordText.bytes.data(), 1, wordText.bytes.size(), out);
  wordText.clear();
  pageHasWords = 1;
  lastWord = word;
}

struct GapLimits {
  double join, split;  // gaps below join stay in the word, from split on they break it
};

GapLimits Limits(const FontRecord& f, bool fontChange) {
  if (f.em <= 0) return {0, std::numeric_limits<double>::infinity()};
  if (f.wordSpace <= 0) return {kThinSpaceEm * f.em, kWordSpaceEm * f.em};
  double join = std::clamp(kInWordSpace * f.wordSpace, kThinSpaceEm * f.em, kInWordEm * f.em);
  if (fontChange) join = std::max(join, kFontChangeEm * f.em);
  return {join, std::max(join, kWordSpace * f.wordSpace)};
}

// Whether a string from start to end with text of width len, in font f,
// continues the pending word.
bool Joins(Pair start, Pair end, size_t len, const FontRecord& f) {
  double wx = (wordEnd.x - wordStart.x) / wordText.width;
  double wy = (wordEnd.y - wordStart.y) / wordText.width;
  double sx = (end.x - start.x) / len;
  double sy = (end.y - start.y) / len;
  double ax = kJoinFraction * std::min(wx, sx);
  double ay = kJoinFraction * std::min(wy, sy);
  double gx = start.x - wordEnd.x;
  double gy = start.y - wordEnd.y;
  // The word's font and the string's: the narrower word space counts.
  bool fontChange = &f != LookupFont(wordFont);
  GapLimits a = Limits(*LookupFont(wordFont), fontChange), b = Limits(f, fontChange);
  double join = std::min(a.join, b.join), split = std::min(a.split, b.split);
  double reach = std::clamp(ax * ax + ay * ay, join * join, split * split);
  if (reach > gx * gx + gy * gy) return true;
  // A piece set back inside the word on its baseline, such as an accent.
  return start.y == wordEnd.y && wordStart.x <= wordEnd.x && wordStart.x <= start.x &&
         start.x <= wordEnd.x &&
         SameDirection(wordEnd.x - wordStart.x, wordEnd.y - wordStart.y, end.x - start.x,
                       end.y - start.y);
}

// An accent alone as the pending word, and then a letter under it from
// further back. TeX raises an accent over a capital, by less than the
// font's height.
bool UnderAccent(Pair start, Pair end) {
  if (!AccentAlone(wordText) || start.y != end.y || start.x > wordStart.x || wordStart.x >= end.x)
    return false;
  const FontRecord& f = *LookupFont(wordFont);
  return std::abs(start.y - wordEnd.y) <= std::abs(f.descent.y - f.ascent.y);
}

// An accent alone that TeX raises over a capital, after the word's end:
// the capital follows from further back. It joins as it would on the
// word's baseline, and the word goes on there.
bool RaisedAccent(Pair start, Pair end, const FontRecord& font) {
  if (!AccentAlone(stringText) || start.y != end.y || wordStart.y != wordEnd.y ||
      start.y >= wordEnd.y)
    return false;
  const FontRecord& f = *LookupFont(wordFont);
  return wordEnd.y - start.y <= std::abs(f.descent.y - f.ascent.y) &&
         Joins({start.x, wordEnd.y}, {end.x, wordEnd.y}, stringText.width, font);
}

// Whether a string is set back into the word, as an accent over its last
// letter is: a string of one glyph by its middle, a longer one by its
// start.
bool SetBack(Pair start, Pair end) {
  Pair at = start;
  if (stringText.first.bytes == stringText.bytes.size())
    at = {(start.x + end.x) / 2, (start.y + end.y) / 2};
  return Dot({at.x - wordEnd.x, at.y - wordEnd.y},
             {wordEnd.x - wordStart.x, wordEnd.y - wordStart.y}) < 0;
}

}  // namespace

void ParseString() {
  int32_t n = ReadInt();
  const FontRecord* f = LookupFont(n);
  if (!f) crash("undefined font number");
  const EncodingVector* e = LookupEncoding(f->encoding);
  if (!e) crash("undefined encoding number");
  Pair start = ParsePair();
  int32_t l = ReadInt();
  if (NextInDirective() != ' ') crash("expected space in string directive");
  stringText.clear();
  for (int32_t i = 0; i < l; ++i)
    TranslateByte(*e, static_cast<unsigned char>(NextInDirective()), stringText);
  Pair end = ParsePair();
  if (stringText.empty()) return;
  if (!wordText.empty()) {
    bool underAccent = UnderAccent(start, end), raisedAccent = RaisedAccent(start, end, *f);
    if ((underAccent || raisedAccent || Joins(start, end, stringText.width, *f)) &&
        wordText.bytes.size() + stringText.bytes.size() <= kLongestWord) {
      JoinText(wordText, stringText, underAccent || SetBack(start, end));
      if (underAccent) wordStart = start;
      wordEnd = raisedAccent ? Pair{end.x, wordEnd.y} : end;
      return;
    }
    Output();
  }
  wordText = stringText;
  wordFont = n;
  wordStart = start;
  wordEnd = end;
}

// Writes the pending word and ends the page's last line. At the end of the
// stream this is all: text painted after the last page break still belongs
// to the document, but no page ended.
void EndText() {
  if (!wordText.empty()) Output();
  if (pageHasWords) putc_unlocked('\n', out);
}

void EndPage() {
  EndText();
  fputs("\f\n", out);
  pageHasWords = 0;
  lastWord = {};
}

void InitWords(std::FILE* text) {
  out = text;
  boxScale = 1.0;
  wordText.clear();
  pageHasWords = 0;
  lastWord = {};
}

int SameDirection(double a, double b, double c, double e) {
  return (b == 0 && e == 0 && a * c > 0) || (a == 0 && c == 0 && b * e > 0) || a * e == c * b;
}
