// Cutting strings at their font's space.
#include "reader/cutter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Of n origins, the first at and each next one moved by move(i) from the
// one before, the index of the one nearest to stop: where painting failed,
// the interpreter's current point is the origin of the character that
// failed.
template <typename Move>
size_t Nearest(Pair at, Pair stop, size_t n, Move move) {
  size_t nearest = 0;
  double least = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    const double d = std::hypot(at.x - stop.x, at.y - stop.y);
    if (d < least) least = d, nearest = i;
    const Pair m = move(i);
    at.x += m.x;
    at.y += m.y;
  }
  return nearest;
}

// The spacing that painting code c adds to its advance: widthshow's at the
// font's space, ashow's after every character and awidthshow's both.
Pair Spacing(const Font& f, const StringDirective& s, unsigned char c) {
  Pair m = c == f.spaceCode ? s.spaceExtra : Pair{0, 0};
  if (s.spaced) {
    m.x += s.letterExtra.x;
    m.y += s.letterExtra.y;
    if (c == s.spacedCode) m.x += s.charExtra.x, m.y += s.charExtra.y;
  }
  return m;
}

Pair Step(const Font& f, const StringDirective& s, unsigned char c) {
  const Pair m = Spacing(f, s, c);
  return {f.advance[c].x + m.x, f.advance[c].y + m.y};
}

}  // namespace

void StringCutter::Add(const Font& f, const StringDirective& s) {
  if (s.first) {
    font_ = &f;
    at_ = s.start;
    text_.clear();
    pieceBytes_ = 0;
    partGiven_ = false;
    lastSpacing_ = {0, 0};
  }
  // Spacing inside words, unless between letters in a string with a space
  // to cut it at: each character on its own, so that it shows as gaps.
  const bool letters = s.spaced && (s.letterExtra.x != 0 || s.letterExtra.y != 0);
  const bool inside = letters || (s.spaced && (s.charExtra.x != 0 || s.charExtra.y != 0));
  const bool holdsSpace = f.spaceCode < contract::kNoSpaceCode &&
                          s.bytes.find(static_cast<char>(f.spaceCode)) != std::string_view::npos;
  if (inside && !(letters && holdsSpace)) {
    size_t n = s.bytes.size();
    const auto code = [&](size_t i) { return static_cast<unsigned char>(s.bytes[i]); };
    const auto move = [&](size_t i) { return Step(f, s, code(i)); };
    const bool failed = s.last && s.failed && n > 0;
    if (failed) n = 1 + Nearest(at_, s.end, n, move);
    at_ = PlaceCharacters(f, at_, n, code, move, failed ? &s.end : nullptr);
    return;
  }
  const int space = f.spaceCode;
  const size_t n = s.last && s.failed ? Painted(f, s) : s.bytes.size();
  const std::string_view bytes = s.bytes.substr(0, n);
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A piece ends where its last letter does, without the spacing after it.
    if (c == space) {
      if (pieceBytes_ > 0) EndPiece(Rounded({at_.x - lastSpacing_.x, at_.y - lastSpacing_.y}));
      words_.AddSpace(f, Rounded(at_), Rounded({at_.x + f.advance[c].x, at_.y + f.advance[c].y}));
      const Pair m = Step(f, s, c);
      at_.x += m.x;
      at_.y += m.y;
      ++i;
      continue;
    }
    // The letters up to the next space are placed one after the other,
    // and join the piece at once.
    const Pair first = at_;
    Pair at = at_;
    size_t end = i;
    if (s.spaced) {
      for (; end < n && static_cast<unsigned char>(bytes[end]) != space; ++end) {
        const Pair m = Step(f, s, static_cast<unsigned char>(bytes[end]));
        at.x += m.x;
        at.y += m.y;
      }
    } else {
      // Unspaced letters move by their advances, and the no spacing that
      // Step adds to them.
      constexpr Pair none{0, 0};
      for (; end < n && static_cast<unsigned char>(bytes[end]) != space; ++end) {
        const Pair& a = f.advance[static_cast<unsigned char>(bytes[end])];
        at.x += a.x + none.x;
        at.y += a.y + none.y;
      }
    }
    Append(bytes.substr(i, end - i), first);
    at_ = at;
    lastSpacing_ = Spacing(f, s, static_cast<unsigned char>(bytes[end - 1]));
    i = end;
  }
  // The string's own end is where its last piece ends, unless spaces
  // follow that piece; under spacing between letters, that spacing off.
  if (s.last && pieceBytes_ > 0)
    EndPiece(s.failed || !s.spaced
                 ? s.end
                 : Rounded({at_.x - lastSpacing_.x, at_.y - lastSpacing_.y}));
}

void StringCutter::Add(const Font& f, const PlacedDirective& p) {
  size_t n = p.bytes.size();
  const auto code = [&](size_t i) { return static_cast<unsigned char>(p.bytes[i]); };
  const auto move = [&](size_t i) { return p.moves[i]; };
  const bool failed = p.failed && n > 0;
  // Where painting failed: up to the character at which it stopped.
  if (failed) n = 1 + Nearest(p.start, p.end, n, move);
  PlaceCharacters(f, p.start, n, code, move, failed ? &p.end : nullptr);
}

// The first n characters from at, each but the space from its origin to
// its origin plus its advance, the next one move(i) on; the last ends at
// failedEnd where painting failed there. Returns where the next would go.
template <typename Code, typename Move>
Pair StringCutter::PlaceCharacters(const Font& f, Pair at, size_t n, Code code, Move move,
                                   const Pair* failedEnd) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = code(i);
    if (c != f.spaceCode) {
      glyph_.clear();
      glyphs_.Translate(*f.encoding, c, glyph_);
      const Pair end = failedEnd && i + 1 == n
                           ? *failedEnd
                           : Rounded({at.x + f.advance[c].x, at.y + f.advance[c].y});
      words_.AddString(f, Rounded(at), end, glyph_);
    } else {
      words_.AddSpace(f, Rounded(at), Rounded({at.x + f.advance[c].x, at.y + f.advance[c].y}));
    }
    const Pair m = move(i);
    at.x += m.x;
    at.y += m.y;
  }
  return at;
}

// How many of the bytes were painted when painting stopped at s.end: up to
// the byte whose origin is nearest to it, and the rest of its piece, which
// is reported whole as the stream reports a piece; none past a space.
size_t StringCutter::Painted(const Font& f, const StringDirective& s) const {
  const size_t n = s.bytes.size();
  const auto code = [&](size_t i) { return static_cast<unsigned char>(s.bytes[i]); };
  size_t stop = Nearest(at_, s.end, n, [&](size_t i) { return Step(f, s, code(i)); });
  if (stop < n && code(stop) == f.spaceCode) return stop + 1;
  while (stop < n && code(stop) != f.spaceCode) ++stop;
  return stop;
}

// Letters that continue the current piece, the first of them at first; each
// kLongestPiece bytes of the piece go on as a part of it.
void StringCutter::Append(std::string_view letters, Pair first) {
  if (pieceBytes_ == 0) pieceStart_ = Rounded(first);
  while (!letters.empty()) {
    if (pieceBytes_ > 0 && pieceBytes_ % kLongestPiece == 0) {
      words_.AddPart(*font_, pieceStart_, text_,
                     partGiven_ ? WordAssembler::Part::more : WordAssembler::Part::first);
      text_.clear();
      partGiven_ = true;
    }
    const size_t take = std::min(letters.size(), kLongestPiece - pieceBytes_ % kLongestPiece);
    glyphs_.Translate(*font_->encoding, letters.substr(0, take), text_);
    pieceBytes_ += take;
    letters.remove_prefix(take);
  }
}

void StringCutter::EndPiece(Pair end) {
  if (partGiven_) words_.AddLastPart(*font_, pieceStart_, text_, end);
  else words_.AddString(*font_, pieceStart_, end, text_);
  text_.clear();
  pieceBytes_ = 0;
  partGiven_ = false;
}
