// The stream parser: directive letters, numbers and string bytes.
#include "reader/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kBufferSize = 1 << 16;
// Positions and sizes, in hundredths: the prelude clamps what it writes;
// past 2^50, which a double holds exactly, a number is no position.
constexpr int64_t kLargestCoordinate = int64_t{1} << 50;
static_assert(kLargestCoordinate >= contract::kClampedPosition);

bool IsSpace(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Our own buffer over the descriptor: stdio's per-character calls and
// ungetc cost more than all the rest of the reading.
StreamParser::StreamParser(int fd)
    : fd_(fd), buffer_(new char[kBufferSize]), piece_(new char[kStringPiece]) {
  data_ = buffer_.get();
}

StreamParser::StreamParser(std::string_view bytes)
    : data_(bytes.data()), len_(bytes.size()), piece_(new char[kStringPiece]) {}

int RefillFrom(int fd, char* buffer, size_t size, size_t& pos, size_t& len) {
  ssize_t n;
  do n = read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  pos = len = 0;
  if (n <= 0) return EOF;
  len = static_cast<size_t>(n);
  pos = 1;
  return static_cast<unsigned char>(buffer[0]);
}

int StreamParser::Refill() {
  if (fd_ < 0) return EOF;
  // A string's bytes that the record shows in the buffer move out of it first.
  if (stringInBuffer_) {
    std::memcpy(piece_.get(), string_.bytes.data(), string_.bytes.size());
    string_.bytes = {piece_.get(), string_.bytes.size()};
    stringInBuffer_ = false;
  }
  return RefillFrom(fd_, buffer_.get(), kBufferSize, pos_, len_);
}

int StreamParser::GetInDirective() {
  int c = Get();
  if (c == EOF) throw Truncated{};
  return c;
}

// One decimal integer after optional white space, at most limit away from 0.
int64_t StreamParser::ReadNumber(int64_t limit) {
  int c;
  do c = GetInDirective();
  while (c <= ' ' && IsSpace(c));  // a digit or a sign is asked once
  bool negative = c == '-';
  if (negative || c == '+') c = GetInDirective();
  if (c < '0' || c > '9') RejectReport("number expected");
  const int64_t most = limit + negative;
  int64_t value = c - '0';
  // The digits in the buffer, scanned in place; the byte after the number
  // stays unread.
  for (;;) {
    const char* p = data_ + pos_;
    const char* const end = data_ + len_;
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
      value = value * 10 + (*p - '0');
      if (value > most) RejectReport("number too large");
    }
    pos_ = static_cast<size_t>(p - data_);
    if (p < end || Refill() == EOF) break;
    --pos_;  // the refilled buffer's first byte is scanned again
  }
  return negative ? -value : value;
}

int32_t StreamParser::ReadInt() {
  return static_cast<int32_t>(ReadNumber(std::numeric_limits<int32_t>::max()));
}

// The byte after the blanks on the directive's line, left unread; EOF at
// the end of the stream.
int StreamParser::PeekAfterBlanks() {
  for (;;) {
    int c = Get();
    if (c == EOF) return EOF;
    if (c == ' ' || c == '\t') continue;
    --pos_;  // Get read c from the buffer, so it is there to read again
    return c;
  }
}

// Whether another number follows on the directive's line.
bool StreamParser::NumberFollows() {
  int c = PeekAfterBlanks();
  return c >= '0' && c <= '9';
}

// Whether the string's end is marked as where its painting failed: the
// next byte after the blanks is "!", which is read.
bool StreamParser::FailedMark() {
  if (PeekAfterBlanks() != '!') return false;
  ++pos_;
  return true;
}

// Two integers, each in 1/perUnit; positions and sizes may pass 32 bits.
Pair StreamParser::ReadPairIn(double perUnit) {
  Pair p;
  p.x = static_cast<double>(ReadNumber(kLargestCoordinate)) / perUnit;
  p.y = static_cast<double>(ReadNumber(kLargestCoordinate)) / perUnit;
  return p;
}

void StreamParser::ReadMetrics() {
  MetricsDirective& m = metrics_;
  m.number = ReadInt();
  if (m.number < 0) RejectReport("negative metric number");
  Pair lowerLeft = ReadPair();
  Pair upperRight = ReadPair();
  m.bbox = {lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y};
  for (Pair& w : m.widths) w = ReadPair();
}

void StreamParser::ReadEncoding() {
  EncodingDirective& e = encoding_;
  e.number = ReadInt();
  int32_t n = ReadInt();
  if (e.number < 0) RejectReport("negative encoding number");
  if (n > 256) RejectReport("too many glyph indexes");
  for (int c = 0; c < 256; ++c) {
    int32_t g = c < n ? ReadInt() : contract::kUnknownGlyph;
    // The reader's own entries (raw codes, characters from QU) are not the
    // stream's to give: such a value stops it when a string uses it.
    e.glyphs[c] = (g >= 0 && g < contract::kGlyphCount) || g == contract::kUnknownGlyph ? g : -1;
  }
}

// "QU e k", then k times a code, a count n (1 to kMaxCharacters) and n
// Unicode characters.
void StreamParser::ReadUnicodes() {
  UnicodeDirective& u = unicodes_;
  u.encoding = ReadInt();
  u.count = ReadInt();
  if (u.count < 0 || u.count > 256) RejectReport("too many glyph indexes");
  for (int32_t i = 0; i < u.count; ++i) {
    UnicodeEntry& entry = u.entries[i];
    int32_t c = ReadInt();
    int32_t n = ReadInt();
    if (c < 0 || c > 255 || n < 1 || n > contract::kMaxCharacters)
      RejectReport("bad character entry");
    entry.code = static_cast<uint8_t>(c);
    entry.count = static_cast<uint8_t>(n);
    for (int32_t j = 0; j < n; ++j) {
      int32_t cp = ReadInt();
      if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        RejectReport("bad character entry");
      entry.characters[j] = static_cast<char32_t>(cp);
    }
  }
}

void StreamParser::ReadFont() {
  FontDirective& f = font_;
  f.number = ReadInt();
  if (f.number < 0) RejectReport("negative font number");
  f.xUnit = ReadPair();
  f.yUnit = ReadPair();
  f.encoding = ReadInt();
  f.metrics = ReadInt();
  f.spaceCode = ReadInt();
  if (f.spaceCode < 0 || f.spaceCode > contract::kNoSpaceCode) RejectReport("bad space code");
  // The units per em, times 100, came later than the other fields.
  f.unitsPerEm = NumberFollows() ? static_cast<double>(ReadInt()) / 100 : 1000;
  // And its name, which words in it are told by, later still.
  f.name.clear();
  if (NumberFollows()) {
    int32_t l = ReadInt();
    if (l < 0 || l > kLongestFontName) RejectReport("bad font name length");
    if (GetInDirective() != ' ') RejectReport("expected space before font name");
    for (int32_t i = 0; i < l; ++i) f.name.push_back(static_cast<char>(GetInDirective()));
  }
}

// "QS n x y l ", "QW n dx dy x y l ": a whole string, with the spacing
// of each space and its start in 1/kFineScale, or "QA n ax ay cx cy c x y
// l ": a whole string under spacing between letters, likewise.
void StreamParser::ReadStringHead(int letter) {
  StringDirective& s = string_;
  s.font = ReadInt();
  s.spaceExtra = letter == 'W' ? ReadFinePair() : Pair{0, 0};
  s.spaced = letter == 'A';
  if (s.spaced) {
    s.letterExtra = ReadFinePair();
    s.charExtra = ReadFinePair();
    s.spacedCode = ReadInt();
    if (s.spacedCode < 0 || s.spacedCode > contract::kNoSpaceCode)
      RejectReport("bad spaced code");
  }
  s.start = letter == 'S' ? ReadPair() : ReadFinePair();
  int32_t l = ReadInt();
  if (GetInDirective() != ' ') RejectReport("expected space in string directive");
  stringLeft_ = std::max(l, 0);
  s.first = true;
  s.failed = false;
}

void StreamParser::ReadStringPiece() {
  StringDirective& s = string_;
  size_t n = static_cast<size_t>(std::min<int64_t>(stringLeft_, kStringPiece));
  stringLeft_ -= static_cast<int64_t>(n);
  s.last = stringLeft_ == 0;
  if (n <= len_ - pos_) {  // most strings: shown where they are
    s.bytes = {data_ + pos_, n};
    pos_ += n;
    stringInBuffer_ = fd_ >= 0;
    if (s.last) ReadEnd();
    return;
  }
  char* to = piece_.get();
  for (size_t done = 0; done < n;) {
    if (pos_ == len_) {
      int c = Refill();
      if (c == EOF) throw Truncated{};
      --pos_;
    }
    size_t step = std::min(n - done, len_ - pos_);
    std::memcpy(to + done, data_ + pos_, step);
    pos_ += step;
    done += step;
  }
  s.bytes = {to, n};
  if (s.last) ReadEnd();
}

void StreamParser::ReadEnd() {
  string_.end = ReadPair();
  string_.failed = FailedMark();
}

// "QD n x y l <l bytes> ", l displacements, the end and its mark; QR, the
// same with the displacements last first, and its end only where painting
// failed. Whether the call is reported: a QR given up at a "?" is not, and
// its line is passed over.
bool StreamParser::ReadPlaced(bool lastFirst) {
  PlacedDirective& p = placed_;
  p.font = ReadInt();
  p.start = ReadFinePair();
  int32_t l = ReadInt();
  if (l < 0 || l > contract::kPlacedLength) RejectReport("placed string too long");
  if (GetInDirective() != ' ') RejectReport("expected space in string directive");
  p.bytes.resize(static_cast<size_t>(l));
  for (char& b : p.bytes) b = static_cast<char>(GetInDirective());
  p.moves.resize(p.bytes.size());
  if (!lastFirst) {
    for (Pair& m : p.moves) m = ReadFinePair();
  } else {
    for (size_t i = p.moves.size(); i-- > 0;) {
      if (PeekAfterBlanks() == '?') {
        while (GetInDirective() != '\n') {
        }
        return false;
      }
      p.moves[i] = ReadFinePair();
    }
    const int c = PeekAfterBlanks();
    if (c != '-' && (c < '0' || c > '9')) {
      p.end = p.start;  // read only where painting failed
      p.failed = false;
      return true;
    }
    p.end = ReadPair();
    p.failed = FailedMark();
    if (!p.failed) RejectReport("QR's end without its mark");
    return true;
  }
  p.end = ReadPair();
  p.failed = FailedMark();
  return true;
}

// "QT t l", a space and l bytes of CMap text.
void StreamParser::ReadTable() {
  TableDirective& t = table_;
  t.number = ReadInt();
  int32_t l = ReadInt();
  if (t.number <= 0) RejectReport("bad table number");
  ReadBlockBytes(l, t.text);
}

// "l ", l bytes: one of QH's tables.
void StreamParser::ReadBlock(std::string& to) { ReadBlockBytes(ReadInt(), to); }

// A space and the l bytes of a table.
void StreamParser::ReadBlockBytes(int32_t l, std::string& to) {
  if (l < 0 || l > kLongestTable) RejectReport("table too long");
  if (GetInDirective() != ' ') RejectReport("expected space in table directive");
  to.resize(static_cast<size_t>(l));
  for (char& b : to) b = static_cast<char>(GetInDirective());
}

// "QH t g o", then the CIDMap, cmap and post tables, each as a block.
void StreamParser::ReadFontTables() {
  FontTablesDirective& h = fontTables_;
  h.number = ReadInt();
  if (h.number <= 0) RejectReport("bad table number");
  h.glyphBytes = ReadInt();
  if (h.glyphBytes < 0 || h.glyphBytes > 4) RejectReport("bad glyph index size");
  h.offset = ReadInt();
  ReadBlock(h.cidMap);
  ReadBlock(h.cmap);
  ReadBlock(h.post);
}

// "QK n t x y l", l glyphs each with its advance and displacement, "x' y'".
void StreamParser::ReadComposite() {
  CompositeDirective& k = composite_;
  k.font = ReadInt();
  k.table = ReadInt();
  k.start = ReadFinePair();
  int32_t l = ReadInt();
  if (l < 0 || l > contract::kPlacedLength) RejectReport("placed string too long");
  k.glyphs.resize(static_cast<size_t>(l));
  for (CompositeGlyph& g : k.glyphs) {
    g.glyph = ReadInt();
    g.advance = ReadFinePair();
    g.move = ReadFinePair();
  }
  k.end = ReadPair();
}

Directive StreamParser::Next() {
  stringInBuffer_ = false;
  if (stringLeft_ > 0) {
    string_.first = false;
    ReadStringPiece();
    return Directive::string;
  }
  for (;;) {
    int c = Get();
    if (c == EOF) return Directive::end;
    if (c != 'Q') continue;
    switch (c = Get()) {
      case 'M': ReadMetrics(); return Directive::metrics;
      case 'E': ReadEncoding(); return Directive::encoding;
      case 'U': ReadUnicodes(); return Directive::unicodes;
      case 'F': ReadFont(); return Directive::font;
      case 'S':
      case 'W':
      case 'A':
        ReadStringHead(c);
        ReadStringPiece();
        return Directive::string;
      case 'D': ReadPlaced(false); return Directive::placed;
      case 'R':
        if (ReadPlaced(true)) return Directive::placed;
        break;
      case 'T': ReadTable(); return Directive::table;
      case 'K': ReadComposite(); return Directive::composite;
      case 'H': ReadFontTables(); return Directive::fontTables;
      case 'G': {
        reach_.metrics = ReadInt();
        Pair r = ReadPair();
        reach_.up = r.x;
        reach_.down = r.y;
        return Directive::reach;
      }
      case 'P':
      case 'C':  // copypage shows the page as showpage does
        // The page's size, from a prelude that gives it.
        pageSize_.reset();
        if (NumberFollows()) pageSize_ = ReadPair();
        return Directive::page;
      case 'N': return Directive::unread;
      case EOF: return Directive::end;
      default: break;  // QZ, and a Q before any other byte
    }
  }
}
