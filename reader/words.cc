// Word and line assembly.
#include "reader/words.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "reader/accents.h"
#include "reader/glyphs.h"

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

struct GapLimits {
  double join, split;  // gaps below join stay in the word, from split on they break it
};

// Where each glyph stands where the document put it, kerns inside words
// stay below kExactJoinEm, and a typesetter's word space, shrunk to fit a
// line (TeX to 2/3 of it, 0.17 em in Palatino), is wider than
// kExactSplitEm; between them, and within a fraction kExactWordSpace of a
// font's space, the advances decide.
constexpr double kExactJoinEm = 0.1;
constexpr double kExactSplitEm = 0.15;
constexpr double kExactWordSpace = 0.6;
// Such a glyph is set back into the word before it, as TeX sets a letter
// back under its accent, only when it starts further back than this: a
// PDF's rounding puts the next glyph a hundredth of a point before the end
// of the one it follows.
constexpr double kExactSetBackEm = 0.05;

GapLimits Limits(const Face& f, bool fontChange) {
  if (f.em <= 0) return {0, std::numeric_limits<double>::infinity()};
  if (f.placedExactly) {
    double split = f.wordSpace > 0
                       ? std::clamp(kExactWordSpace * f.wordSpace, kExactJoinEm * f.em,
                                    kExactSplitEm * f.em)
                       : kExactSplitEm * f.em;
    // Where the font changes, an italic correction is a gap as wide as
    // the typesetter makes it, as anywhere.
    double join = fontChange ? kFontChangeEm * f.em : kExactJoinEm * f.em;
    return {join, std::max(join, split)};
  }
  if (f.wordSpace <= 0) return {kThinSpaceEm * f.em, kWordSpaceEm * f.em};
  double join = std::clamp(kInWordSpace * f.wordSpace, kThinSpaceEm * f.em, kInWordEm * f.em);
  if (fontChange) join = std::max(join, kFontChangeEm * f.em);
  return {join, std::max(join, kWordSpace * f.wordSpace)};
}

// The same text painted again at the same size, in the font of before or a
// copy of it reported under another number, no further than kSameSpotEm
// along its baseline and across it from where one of the page's last
// kRecentStrings strings started, is that string again: fake bold sets it
// 0.02 to 0.03 em aside, drop shadows about 0.1 em. Along the baseline
// the spot is also less than kSameSpotAdvance of the string's own
// advance, so that a letter set twice in a row ("ll" one glyph at a time)
// is two letters.
constexpr double kSameSpotEm = 0.15;
constexpr double kSameSpotAdvance = 0.5;

// A string whose baseline moved by less than kMarkShiftEm of the word's
// em, across the word's baseline, and that starts within the in-word gap
// of the word's end along it, touches the word: a sub- or superscript
// (TeX shifts them by up to 0.25 and 0.42 em), a footnote mark, the
// text back on the baseline after one, or the radicand after a radical
// sign, which hangs below its origin and is raised by about 0.72 em. It
// may start back, as a
// superscript set over a subscript does, by up to kMarkBackEm of the
// smaller em, and never before the word's start.
constexpr double kMarkShiftEm = 0.75;
constexpr double kMarkBackEm = 0.6;

// Right-to-left text placed glyph by glyph leftward: a string whose end
// is within the in-word gap of the word's start, overlapping it by no more
// than kLeftwardOverlapEm, on the word's baseline within kSameBaselineEm.
constexpr double kLeftwardOverlapEm = 0.1;
constexpr double kSameBaselineEm = 0.05;

// A piece that starts at least kSpaceOverlap of a painted space's advance
// past the space's origin does not overlap it: the space stands between
// it and the word before, which it breaks, however the piece was shifted
// back (cairo sets the next word 0.04 to 0.08 em back after a space).
constexpr double kSpaceOverlap = 0.5;

bool RightToLeft(char32_t cp) {
  if (cp < 0x0590) return false;  // most text, asked first
  UCharDirection d = u_charDirection(static_cast<UChar32>(cp));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// A binary operator or relation alone, in a font without a space
// character (a math symbol as TeX sets it, from its symbol fonts), is set
// apart by TeX's medium or thick space, which a tight line shrinks
// towards nothing: a gap of kOperatorGapEm on either side of it is a word
// break. Text fonts' "=" and "|" keep the common rules.
constexpr double kOperatorGapEm = 0.1;

bool Operator(const Text& t, const Face& f) {
  // The minus sign reads as a hyphen-minus.
  return f.wordSpace <= 0 && t.first.cp != 0 && t.first.bytes == t.bytes.size() &&
         (t.first.cp == '-' || u_charType(static_cast<UChar32>(t.first.cp)) == U_MATH_SYMBOL);
}

bool RightToLeft(const Text& t) { return RightToLeft(t.first.cp) || RightToLeft(t.last.cp); }

// UTF-8 text in reverse order, its combining marks kept after their
// letters; unchanged if it is no UTF-8.
void Reverse(std::string& bytes) {
  UErrorCode error = U_ZERO_ERROR;
  std::vector<UChar> text(bytes.size() + 1), reversed(bytes.size() + 1);
  int32_t n = 0;
  u_strFromUTF8(text.data(), static_cast<int32_t>(text.size()), &n, bytes.data(),
                static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error)) return;
  int32_t m = ubidi_writeReverse(text.data(), n, reversed.data(),
                                 static_cast<int32_t>(reversed.size()),
                                 UBIDI_KEEP_BASE_COMBINING, &error);
  if (U_FAILURE(error)) return;
  std::string out(static_cast<size_t>(m) * 3 + 1, '\0');
  int32_t written = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, reversed.data(), m, &error);
  if (U_FAILURE(error)) return;
  out.resize(static_cast<size_t>(written));
  bytes = std::move(out);
}

// Whether vectors (a, b) and (c, e) lie on one line through the origin.
bool SameDirection(double a, double b, double c, double e) {
  return (b == 0 && e == 0 && a * c > 0) || (a == 0 && c == 0 && b * e > 0) || a * e == c * b;
}

// Whether a word that starts at start, in the frame fr, starts where
// something that ends at end ends, on its baseline: overlapping it by less
// than kLeftwardOverlapEm of em, and short of the in-word gap join.
bool StartsWhereEnds(const Frame& fr, Pair start, Pair end, double em, double join) {
  Pair h{start.x - end.x, start.y - end.y};
  double along = Dot(h, fr.along), across = Dot(h, fr.across);
  return along > -kLeftwardOverlapEm * em && along < join &&
         std::abs(across) < kSameBaselineEm * em;
}

}  // namespace

// Whether a string from start to end with text of width len, in font f,
// continues the pending word, whose frame is fr.
bool WordAssembler::Joins(Pair start, Pair end, size_t len, const Face& f, bool isOperator,
                          const Frame& fr) const {
  const Face& wf = *word_.face;
  const Pair ws = word_.start, we = word_.end;
  double wx = (we.x - ws.x) / word_.text.width;
  double wy = (we.y - ws.y) / word_.text.width;
  double sx = (end.x - start.x) / len;
  double sy = (end.y - start.y) / len;
  double ax = kJoinFraction * std::min(std::abs(wx), std::abs(sx));
  double ay = kJoinFraction * std::min(std::abs(wy), std::abs(sy));
  double gx = start.x - we.x;
  double gy = start.y - we.y;
  // The word's font and the string's: the narrower word space counts. Of
  // glyphs placed one by one, the font changes where the last one's does.
  bool fontChange = &f != &wf || (f.placedExactly && &f != word_.lastFace);
  GapLimits a = Limits(wf, fontChange), b = &f == &wf ? a : Limits(f, fontChange);
  double join = std::min(a.join, b.join), split = std::min(a.split, b.split);
  double reach = std::clamp(ax * ax + ay * ay, join * join, split * split);
  if ((isOperator || word_.endsOperator) &&
      Dot({gx, gy}, fr.along) >= kOperatorGapEm * std::min(wf.em, f.em))
    return false;
  if (reach > gx * gx + gy * gy) return true;
  // A mark that touches the word, off its baseline.
  double along = Dot({gx, gy}, fr.along), across = Dot({gx, gy}, fr.across);
  double back = Dot({ws.x - we.x, ws.y - we.y}, fr.along);
  back = std::max(back, -kMarkBackEm * std::min(wf.em, f.em));
  if (Dot({end.x - start.x, end.y - start.y}, fr.along) > 0 && along < join && along >= back &&
      std::abs(across) < kMarkShiftEm * wf.em)
    return true;
  // A piece set back inside the word on its baseline, such as an accent.
  return start.y == we.y && ws.x <= we.x && ws.x <= start.x && start.x <= we.x &&
         SameDirection(we.x - ws.x, we.y - ws.y, end.x - start.x, end.y - start.y);
}

// Whether a piece that starts at start is set after the space painted
// last, and the space after the pending word: the space starts where the
// word ends or past it, on its baseline; fr is the pending word's frame.
bool WordAssembler::AfterSpace(Pair start, const Frame& fr) const {
  const Face& wf = *word_.face;
  const double advance = Dot({space_.end.x - space_.start.x, space_.end.y - space_.start.y}, fr.along);
  if (advance <= 0) return false;
  const double em = std::min(wf.em, space_.face->em);
  const Pair h{space_.start.x - word_.end.x, space_.start.y - word_.end.y};
  return Dot(h, fr.along) > -kLeftwardOverlapEm * em &&
         std::abs(Dot(h, fr.across)) < kSameBaselineEm * em &&
         Dot({start.x - space_.start.x, start.y - space_.start.y}, fr.along) >=
             kSpaceOverlap * advance;
}

// Whether the string continues the pending word leftward, as the glyphs
// of right-to-left script are placed, one of them being such a glyph.
bool WordAssembler::JoinsLeftward(Pair start, Pair end, const Text& text, const Face& f,
                                  const Frame& fr) const {
  if (!RightToLeft(text) && !word_.rightToLeft) return false;
  return EndsAtWordStart(start, end, f, fr);
}

// Whether a piece in face f, running the pending word's way (fr is its
// frame) from before the word's start, ends where the word starts, on its
// baseline.
bool WordAssembler::EndsAtWordStart(Pair start, Pair end, const Face& f, const Frame& fr) const {
  const Face& wf = *word_.face;
  GapLimits a = Limits(wf, &f != &wf), b = Limits(f, &f != &wf);
  return Dot({end.x - start.x, end.y - start.y}, fr.along) > 0 &&
         Dot({word_.start.x - start.x, word_.start.y - start.y}, fr.along) > 0 &&
         StartsWhereEnds(fr, word_.start, end, std::min(wf.em, f.em), std::min(a.join, b.join));
}

// Whether a piece is a symbol of a font of music notation: no letter or
// digit begins or ends it (the time signature's digits and the dynamics'
// letters are text).
bool WordAssembler::NotationSymbol(const Face& f, const Text& text) {
  auto plain = [](char32_t cp) { return cp != 0 && u_isalnum(static_cast<UChar32>(cp)); };
  return f.notation && !plain(text.first.cp) && !plain(text.last.cp);
}

// Whether a glyph of left-to-right script, painted alone, ends where the
// pending word starts, on its baseline: glyphs painted one by one from the
// end of a word to its start (matplotlib's titles) spell it in front of
// one another. Leftward placement is right-to-left script's.
bool WordAssembler::JoinsBefore(Pair start, Pair end, const Text& text, const Face& f,
                                const Frame& fr) const {
  if (word_.rightToLeft || RightToLeft(text) || text.first.cp == 0 ||
      text.first.bytes != text.bytes.size())
    return false;
  return EndsAtWordStart(start, end, f, fr);
}

// Whether a word placed so lies to the left of the last word on its line,
// where right-to-left text goes on.
bool LeftOnLine(const Placed& word, const Placed& last) {
  if (!SameWay(word.frame, last.frame) || !(word.frame == last.frame)) return false;
  int64_t middle = word.box.minY + (word.box.maxY - word.box.minY) / 2;
  return word.box.maxX <= last.box.minX + 1 && middle >= last.box.minY &&
         middle <= last.box.maxY;
}

// Whether the pending word, which grew leftward, starts where a word that
// ends at end ends, as its glyphs touch one another: a Hebrew prefix with
// its hyphen and the Latin word after it are one word.
bool WordAssembler::ReachesEnd(const std::optional<Pair>& end) const {
  const Face& wf = *word_.face;
  return end && StartsWhereEnds(WordFrame(wf, word_.start, word_.end), word_.start, *end, wf.em,
                                Limits(wf, true).join);
}

// Writes a word with the separator that its box asks for, against the last
// word written on the page.
void WordAssembler::Write(const Written& w) {
  Separator s = Separator::none;
  bool leftOnLine = false;
  if (pageHasWords_) {
    if (SameLine(w.box, last_)) {
      s = Separator::space;
    } else if ((w.rightToLeft || lastRightToLeft_) && LeftOnLine(w.box, last_)) {
      s = Separator::space;
      leftOnLine = true;
    } else {
      s = Separator::newline;
      lastEnd_.reset();
    }
  }
  // A word placed left of the line's last one goes left of the word it
  // was placed against, which is the last one set as usual. Latin-1 keeps
  // the order of painting, and a joined word joins the word before it, so
  // that the words are the same in both.
  bool joined = w.grewLeftward && s == Separator::space &&
                ReachesEnd(leftOnLine ? runLeftEnd_ : lastEnd_);
  if (leftOnLine && charset() == Charset::utf8)
    page_.Add(Word{.text = w.text.bytes, .box = w.box, .separator = s, .leftward = true,
                   .joinedLeft = joined, .face = &w.face, .paintedLeftward = true});
  else
    page_.Add(Word{.text = w.text.bytes,
                   .box = w.box,
                   .separator = joined ? Separator::none : s,
                   .face = &w.face,
                   .paintedLeftward = w.grewLeftward || leftOnLine});
  if (!leftOnLine) {
    runLeftEnd_ = lastEnd_;
    lastEnd_ = w.end;
  }
  pageHasWords_ = true;
  last_ = w.box;
  lastRightToLeft_ = w.rightToLeft;
}

// Writes a part of a long piece straight after the part before it.
void WordAssembler::WriteOn(const Written& w) {
  page_.Add(Word{.text = w.text.bytes, .box = w.box, .face = &w.face});
  runLeftEnd_ = lastEnd_;
  lastEnd_ = w.end;
  pageHasWords_ = true;
  last_ = w.box;
  lastRightToLeft_ = w.rightToLeft;
}

// Words of a line painted from its end: a word reads before the next one
// when it ends no further than kBackRunGapEm before its start.
constexpr double kBackRunGapEm = 1.0;

// Whether the pending word lies in front of next on next's baseline, as the
// word before it on a line painted from its end.
bool WordAssembler::Before(const Pending& next) const {
  const Frame fr = WordFrame(*next.face, next.start, next.end);
  const double em = std::min(next.face->em, word_.face->em);
  const Pair gap{next.start.x - word_.end.x, next.start.y - word_.end.y};
  const Pair shift{word_.start.x - next.start.x, word_.start.y - next.start.y};
  return Dot({word_.end.x - word_.start.x, word_.end.y - word_.start.y}, fr.along) > 0 &&
         Dot(gap, fr.along) > -kLeftwardOverlapEm * em && Dot(gap, fr.along) < kBackRunGapEm * em &&
         std::abs(Dot(shift, fr.across)) < kSameBaselineEm * em;
}

// Writes the words held of a line painted from its end, from the left.
void WordAssembler::WriteRun() {
  for (auto w = backRun_.rbegin(); w != backRun_.rend(); ++w)
    Write({.text = w->text,
           .face = *w->face,
           .box = Place(*w->face, w->start, w->end),
           .end = w->end,
           .rightToLeft = false,
           .grewLeftward = false});
  backRun_.clear();
}

// Writes the pending word, its box taken in the frame of the word.
void WordAssembler::WriteWord() {
  WriteWord(WordFrame(*word_.face, word_.start, word_.end));
}

// The same, its frame worked out already.
void WordAssembler::WriteWord(const Frame& frame) {
  // A word grown in front, and the words in front of it on its line, wait
  // for the words further in front.
  if (!word_.leftward && !word_.rightToLeft && backRun_.size() < kBackRunWords &&
      (backRun_.empty() ? word_.before : Before(backRun_.back()))) {
    backRun_.push_back(word_);
    word_.text.clear();
    word_.before = false;
    return;
  }
  WriteRun();
  // A word that grew leftward goes on in visual order, as the sink takes
  // every word.
  if (word_.leftward && charset() == Charset::utf8) Reverse(word_.text.bytes);
  Write({.text = word_.text,
         .face = *word_.face,
         .box = Place(*word_.face, word_.start, word_.end, frame),
         .end = word_.end,
         .rightToLeft = word_.rightToLeft,
         .grewLeftward = word_.leftward});
  word_.text.clear();
  word_.leftward = false;
}

// Whether the string is one of the page's last strings painted again;
// if not, it becomes one of them.
bool WordAssembler::PaintedAgain(const Face& f, Pair start, Pair end, const Text& text) {
  const double reach = kSameSpotEm * f.em;
  // Within reach along and across the baseline is within twice the reach
  // at all: most strings are told apart here, in one pass over the starts,
  // before their frame and their bytes are looked at.
  const double nearLimit = 4 * reach * reach;
  // The pass tests each string whole, not string after string, so that
  // the compiler takes several at once; it asks only how far each one
  // started, and the few near ones are looked at closer after it.
  int near = 0;
  for (size_t i = 0; i < kRecentStrings; ++i) {
    const Pair d{start.x - recentX_[i], start.y - recentY_[i]};
    near |= static_cast<int>(Dot(d, d) < nearLimit);
  }
  for (size_t i = 0; near && i < kRecentStrings; ++i) {
    const Pair d{start.x - recentX_[i], start.y - recentY_[i]};
    if (!(Dot(d, d) < nearLimit)) continue;
    const Painted& p = recent_[i];
    if (p.xUnit.x != f.xUnit.x || p.xUnit.y != f.xUnit.y || p.yUnit.x != f.yUnit.x ||
        p.yUnit.y != f.yUnit.y || p.bytes() != text.bytes)
      continue;
    Frame fr = WordFrame(f, start, end);
    double advance = std::abs(Dot({end.x - start.x, end.y - start.y}, fr.along));
    double alongLimit = std::min(reach, kSameSpotAdvance * advance);
    if (std::abs(Dot(d, fr.along)) < alongLimit && std::abs(Dot(d, fr.across)) < reach)
      return true;
  }
  recentX_[recentNext_] = start.x;
  recentY_[recentNext_] = start.y;
  Painted& slot = recent_[recentNext_];
  slot.xUnit = f.xUnit;
  slot.yUnit = f.yUnit;
  slot.Hold(text.bytes);
  recentNext_ = (recentNext_ + 1) % kRecentStrings;
  return false;
}

void WordAssembler::AddString(const Face& f, Pair start, Pair end, const Text& text) {
  if (text.empty()) return;
  // A notehead, a clef, a rest or an accidental on the staff is no word, and
  // the words around it go on. One that touches a word, as an accidental
  // its chord's letter, is part of it: what carries no character reaches
  // over, the rest joins.
  // The pending word's frame, which every test below and its writing ask
  // for.
  const bool pending = !word_.text.empty();
  const Frame frame = pending ? WordFrame(*word_.face, word_.start, word_.end) : Frame{};
  if (NotationSymbol(f, text)) {
    if (!pending || !Joins(start, end, text.width, f, false, frame)) return;
    if (NoCharacter(text)) {
      if (Dot({end.x - word_.end.x, end.y - word_.end.y}, frame.along) > 0) word_.end = end;
      return;
    }
  }
  const bool afterSpace = space_.face && pending && AfterSpace(start, frame);
  space_.face = nullptr;
  if (PaintedAgain(f, start, end, text)) return;
  if (afterSpace) WriteWord(frame);
  if (!word_.text.empty()) {
    if (JoinsLeftward(start, end, text, f, frame) &&
        word_.text.bytes.size() + text.bytes.size() <= kLongestWord) {
      // In logical order, the order of painting.
      JoinText(word_.text, text, false, charset());
      word_.start = start;
      word_.leftward = word_.rightToLeft = true;
      return;
    }
    if (!word_.leftward && JoinsBefore(start, end, text, f, frame) &&
        word_.text.bytes.size() + text.bytes.size() <= kLongestWord) {
      Text before = text;
      JoinText(before, word_.text, false, charset());
      word_.text = std::move(before);
      word_.start = start;
      word_.face = &f;
      word_.before = true;
      return;
    }
    const Face& wf = *word_.face;
    bool underAccent = UnderAccent(word_.text, word_.start, word_.end, wf, start, end);
    if (!underAccent && UnderSlash(word_.text, word_.start, word_.end, wf, text, start, end)) {
      // The slash is the stroke that negates the symbol under it.
      word_.text.first.cp = word_.text.last.cp = 0x0338;
      underAccent = true;
    }
    const bool isOperator = Operator(text, f);
    // Joins as it would on the word's baseline, and the word goes on there.
    bool raisedAccent =
        RaisedAccent(text, start, end, word_.start, word_.end, wf) &&
        Joins({start.x, word_.end.y}, {end.x, word_.end.y}, text.width, f, isOperator, frame);
    if ((underAccent || raisedAccent || Joins(start, end, text.width, f, isOperator, frame)) &&
        word_.text.bytes.size() + text.bytes.size() <= kLongestWord) {
      bool setBack = SetBack(text, start, end, word_.end, frame.along,
                             f.placedExactly ? kExactSetBackEm * std::min(wf.em, f.em) : 0);
      JoinText(word_.text, text, underAccent || setBack, charset());
      word_.rightToLeft = word_.rightToLeft || RightToLeft(text);
      if (underAccent) word_.start = start;
      // An accent set over the last letter after it ends short of the
      // word's end, which stays where the letter ended.
      bool endsShort = setBack && AccentAlone(text) &&
                       Dot({end.x - word_.end.x, end.y - word_.end.y},
                           {word_.end.x - word_.start.x, word_.end.y - word_.start.y}) < 0;
      if (!endsShort) word_.end = raisedAccent ? Pair{end.x, word_.end.y} : end;
      word_.endsOperator = isOperator;
      word_.lastFace = &f;
      return;
    }
    WriteWord(frame);
  }
  word_.text = text;
  word_.face = word_.lastFace = &f;
  word_.start = start;
  word_.end = end;
  word_.rightToLeft = RightToLeft(text);
  word_.endsOperator = Operator(text, f);
  word_.before = false;
}

void WordAssembler::AddPart(const Face& f, Pair start, const Text& text, Part part) {
  if (part == Part::first) {
    space_.face = nullptr;
    if (!word_.text.empty()) WriteWord();
    WriteRun();
    partWritten_ = false;
  }
  WritePart(f, start, start, text);
}

void WordAssembler::AddLastPart(const Face& f, Pair start, const Text& text, Pair end) {
  WritePart(f, start, end, text);
}

// The parts are written as they come: the first with the separator of a
// word, the rest straight after it; the next word is placed against the
// whole piece.
void WordAssembler::WritePart(const Face& f, Pair start, Pair end, const Text& text) {
  if (text.empty()) return;
  const Written w{.text = text,
                  .face = f,
                  .box = Place(f, start, end),
                  .end = end,
                  .rightToLeft = RightToLeft(text),
                  .grewLeftward = false};
  if (partWritten_) WriteOn(w);
  else Write(w);
  partWritten_ = true;
}

void WordAssembler::EndText() {
  if (!word_.text.empty()) WriteWord();
  WriteRun();
  page_.EndText();
}

void WordAssembler::EndPage() {
  if (!word_.text.empty()) WriteWord();
  WriteRun();
  page_.EndPage();
  pageHasWords_ = false;
  last_ = {};
  lastRightToLeft_ = false;
  lastEnd_.reset();
  runLeftEnd_.reset();
  recentX_ = recentY_ = NoStarts();
  space_.face = nullptr;
}
