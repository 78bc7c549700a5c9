// Word boxes written as tab-separated values or JSON Lines.
#include "reader/boxes.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace {

// A line whose top lies further below the bottom of the line before it
// than this share of the taller one's height starts a paragraph: a blank
// line or a paragraph's extra space, where lines of a paragraph touch.
constexpr double kParagraphGap = 0.5;

// The way a line reads, in degrees counterclockwise from rightward as the
// page is seen.
int Direction(const Frame& f) {
  double d = std::atan2(-f.along.y, f.along.x) * 180 / M_PI;
  int degrees = static_cast<int>(std::lround(d));
  return ((degrees % 360) + 360) % 360;
}

// A word's extent in frame fr: along from, along to, across from, across to.
struct Extent {
  double minX, maxX, minY, maxY;
};
Extent ExtentIn(const Frame& fr, const Pair (&corners)[4]) {
  Extent e{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const Pair& c : corners) {
    double along = Dot(c, fr.along), across = Dot(c, fr.across);
    e.minX = std::min(e.minX, along);
    e.maxX = std::max(e.maxX, along);
    e.minY = std::min(e.minY, across);
    e.maxY = std::max(e.maxY, across);
  }
  return e;
}

// Numbers are written straight into the buffer, row by row: most of what
// the forms write is numbers, and a call of the C library each would cost
// more than the text.
char* PutInt(char* p, int64_t v) {
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (v < 0) *p++ = '-';
  if (u < 10) {  // most numbers of a row
    *p++ = static_cast<char>('0' + u);
    return p;
  }
  char digits[20];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + u % 10);
  while ((u /= 10) != 0);
  while (n) *p++ = digits[--n];
  return p;
}

// Points to two places, rounded half away from zero. Text far off the
// page keeps its place, up to a bound that keeps the hundredths an
// integer; what is no number is 0.
char* PutPoints(char* p, double v) {
  constexpr double bound = 1e15;
  double h = v * 100;
  h = h < 0 ? h - 0.5 : h + 0.5;
  if (!(h > -bound)) h = h == h ? -bound : 0;
  if (h > bound) h = bound;
  auto n = static_cast<int64_t>(h);
  if (n < 0) {
    *p++ = '-';
    n = -n;
  }
  p = PutInt(p, n / 100);
  const auto cents = static_cast<unsigned>(n % 100);
  *p++ = '.';
  *p++ = static_cast<char>('0' + cents / 10);
  *p++ = static_cast<char>('0' + cents % 10);
  return p;
}

// Room for what one call writes: a box, a row's numbers.
constexpr size_t kRoom = 256;

// Appends what put writes, which is at most kRoom bytes.
template <typename Put>
void Append(std::string& out, Put put) {
  const size_t at = out.size();
  out.resize(at + kRoom);
  char* end = put(out.data() + at);
  out.resize(static_cast<size_t>(end - out.data()));
}

void AppendPoints(std::string& out, double v) {
  Append(out, [&](char* p) { return PutPoints(p, v); });
}

// The columns of a row after its first five (the same for a line's words),
// up to its text, each followed by a tab.
void AppendRowEnd(std::string& out, int word, const PageBox& b, int conf) {
  Append(out, [&](char* p) {
    p = PutInt(p, word);
    *p++ = '\t';
    for (double v : {b.left, b.top, b.right - b.left, b.bottom - b.top}) {
      p = PutPoints(p, v);
      *p++ = '\t';
    }
    p = PutInt(p, conf);
    *p++ = '\t';
    return p;
  });
}

// The first five columns.
void AppendRowStart(std::string& out, int level, int page, int paragraph, int block, int line) {
  Append(out, [&](char* p) {
    for (int v : {level, page, paragraph, block, line}) {
      p = PutInt(p, v);
      *p++ = '\t';
    }
    return p;
  });
}

void AppendRow(std::string& out, int level, int page, int paragraph, int block, int line,
               int word, const PageBox& b, int conf) {
  AppendRowStart(out, level, page, paragraph, block, line);
  AppendRowEnd(out, word, b, conf);
}

// TSV text has no tabs or line breaks of its own: they would shift the
// columns.
void AppendField(std::string& out, std::string_view text) {
  const size_t at = out.size();
  out.append(text);
  for (size_t i = at; i < out.size(); ++i)
    if (out[i] == '\t' || out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

void AppendBox(std::string& out, const PageBox& b) {
  Append(out, [&](char* p) {
    *p++ = '[';
    p = PutPoints(p, b.left);
    *p++ = ',';
    p = PutPoints(p, b.top);
    *p++ = ',';
    p = PutPoints(p, b.right);
    *p++ = ',';
    p = PutPoints(p, b.bottom);
    *p++ = ']';
    return p;
  });
}

void AppendInt(std::string& out, int64_t v) {
  Append(out, [&](char* p) { return PutInt(p, v); });
}

// A JSON string, escaped by the library; text that is no UTF-8 (a font's
// own bytes) is replaced, never fatal.
void AppendString(std::string& out, std::string_view text) {
  // Printable ASCII but quote and backslash, most words, is its own JSON.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return c >= ' ' && c < 0x7f && c != '"' && c != '\\'; })) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return;
  }
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void PageBox::Add(const PageBox& b) {
  left = std::min(left, b.left);
  top = std::min(top, b.top);
  right = std::max(right, b.right);
  bottom = std::max(bottom, b.bottom);
}

PageBox GlyphBox(const Face& f, const Placed& p) {
  // The corners are the font's whole box: moved to its ascent and descent.
  Pair down{f.textDescent.x - f.descent.x, f.textDescent.y - f.descent.y};
  Pair up{f.textAscent.x - f.ascent.x, f.textAscent.y - f.ascent.y};
  const Pair c[4] = {{p.corners[0].x + down.x, p.corners[0].y + down.y},
                     {p.corners[1].x + down.x, p.corners[1].y + down.y},
                     {p.corners[2].x + up.x, p.corners[2].y + up.y},
                     {p.corners[3].x + up.x, p.corners[3].y + up.y}};
  PageBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Pair& q : c) b.Add({q.x, q.y, q.x, q.y});
  return b;
}

BoxSink::BoxSink(std::FILE* out, BoxForm form, Charset charset)
    : out_(out), form_(form), charset_(form == BoxForm::json ? Charset::utf8 : charset) {}

uint32_t BoxSink::FontOf(const Face* f) {
  const std::string_view name = f ? f->name : std::string_view();
  const double size = f ? f->em : 0;
  auto same = [&](const Font& font) {
    return font.face == f && font.name == name && font.size == size;
  };
  if (lastFont_ < fonts_.size() && same(fonts_[lastFont_])) return lastFont_;
  auto found = fontIndex_.find(f);
  if (found == fontIndex_.end() || !same(fonts_[found->second])) {
    Font font{f, std::string(name), size, ",\"font\":"};
    AppendString(font.written, name);
    font.written += ",\"size\":";
    AppendPoints(font.written, size);
    fonts_.push_back(std::move(font));
    found = fontIndex_.insert_or_assign(f, static_cast<uint32_t>(fonts_.size() - 1)).first;
  }
  return lastFont_ = found->second;
}

void BoxSink::Put(const Word& w, const PageBox& box, uint32_t font) {
  const auto size = static_cast<uint32_t>(w.text.size());
  if (bytes_.size() >= kHeldBytes) EndPage(-1, lastSize_);
  if (w.separator == Separator::none && !words_.empty()) {
    BoxWord& last = words_.back();
    bytes_.append(w.text);
    last.size += size;
    last.box.Add(box);
    last.leftward = last.leftward || w.paintedLeftward;
    lines_.back().box.Add(box);
    return;
  }
  if (words_.size() >= kHeldWords) EndPage(-1, lastSize_);
  if (w.separator != Separator::space || lines_.empty()) {
    // The word's box in its frame is the line's to begin with.
    lines_.push_back({words_.size(), words_.size(), box, w.box, breakNext_});
    breakNext_ = false;
  } else {
    Line& l = lines_.back();
    l.box.Add(box);
    // Across the line's own frame.
    const Extent le = ExtentIn(l.frameBox.frame, w.box.corners);
    WordBox& fb = l.frameBox.box;
    fb.minX = std::min(fb.minX, static_cast<int64_t>(std::floor(le.minX)));
    fb.maxX = std::max(fb.maxX, static_cast<int64_t>(std::floor(le.maxX)));
    fb.minY = std::min(fb.minY, static_cast<int64_t>(std::floor(le.minY)));
    fb.maxY = std::max(fb.maxY, static_cast<int64_t>(std::floor(le.maxY)));
  }
  words_.push_back({static_cast<uint32_t>(bytes_.size()), size, box, font, w.paintedLeftward});
  bytes_.append(w.text);
  lines_.back().end = words_.size();
}

// Blocks and paragraphs, numbered in reading order, which is the order of
// the lines: a block ends where the page stage set a figure apart, where
// text turns, and where the next line climbs above the last one (a new
// column or sheet).
void BoxSink::Group() {
  int block = 0, paragraph = 0, number = 0;
  const Line* last = nullptr;
  for (Line& l : lines_) {
    bool newBlock = !last || l.breakBefore || !SameWay(l.frameBox.frame, last->frameBox.frame);
    bool newParagraph = newBlock;
    if (!newBlock) {
      // Across the last line's frame, y growing towards the lines after.
      const WordBox& a = last->frameBox.box;
      WordBox b = l.frameBox.box;
      if (!(l.frameBox.frame == last->frameBox.frame)) {
        Extent e = ExtentIn(last->frameBox.frame, l.frameBox.corners);
        b = {0, static_cast<int64_t>(e.maxY), 0, static_cast<int64_t>(e.minY)};
      }
      double mid = (static_cast<double>(b.minY) + static_cast<double>(b.maxY)) / 2;
      double height = static_cast<double>(std::max(a.maxY - a.minY, b.maxY - b.minY));
      if (mid < static_cast<double>(a.minY)) newBlock = newParagraph = true;
      else if (static_cast<double>(b.minY - a.maxY) > kParagraphGap * height) newParagraph = true;
    }
    if (newBlock) ++block, paragraph = 0;
    if (newParagraph) ++paragraph, number = 0;
    l.block = block;
    l.paragraph = paragraph;
    l.number = ++number;
    last = &l;
  }
}

void BoxSink::EndPage(int page, Pair size) {
  const bool part = page < 0;  // a part of a page too big to hold
  if (part) page = page_;
  else lastSize_ = size;
  Group();
  if (form_ == BoxForm::tsv) WriteTsv(page, size);
  else WriteJson(page, size);
  words_.clear();
  lines_.clear();
  bytes_.clear();
  // The page stage still holds words of a page written in parts.
  if (!part) {
    fonts_.clear();
    fontIndex_.clear();
  }
}

void BoxSink::WriteTsv(int page, Pair size) {
  std::string& out = out_buffer_;
  out.clear();
  if (!headerWritten_) {
    out +=
        "level\tpage_num\tpar_num\tblock_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
        "text\n";
    headerWritten_ = true;
  }
  AppendRow(out, 1, page, 0, 0, 0, 0, {0, 0, size.x, size.y}, -1);
  out.push_back('\n');
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (i == 0 || l.block != lines_[i - 1].block) {
      PageBox b = l.box;
      for (size_t j = i + 1; j < lines_.size() && lines_[j].block == l.block; ++j)
        b.Add(lines_[j].box);
      AppendRow(out, 2, page, 0, l.block, 0, 0, b, -1);
      out.push_back('\n');
    }
    if (l.number == 1) {
      PageBox b = l.box;
      for (size_t j = i + 1; j < lines_.size() && lines_[j].block == l.block &&
                             lines_[j].paragraph == l.paragraph;
           ++j)
        b.Add(lines_[j].box);
      AppendRow(out, 3, page, l.paragraph, l.block, 0, 0, b, -1);
      out.push_back('\n');
    }
    AppendRow(out, 4, page, l.paragraph, l.block, l.number, 0, l.box, -1);
    out.push_back('\n');
    std::string& start = rowStart_;
    start.clear();
    AppendRowStart(start, 5, page, l.paragraph, l.block, l.number);
    for (size_t k = l.first; k < l.end; ++k) {
      const BoxWord& w = words_[k];
      out += start;
      AppendRowEnd(out, static_cast<int>(k - l.first + 1), w.box, 100);
      AppendField(out, TextOf(w));
      out.push_back('\n');
    }
  }
  fwrite_unlocked(out.data(), 1, out.size(), out_);
}

// The library writes every string, which is where escapes and UTF-8 are
// to be got right; the structure around them is this sink's own, fixed,
// and the numbers are points to two places, written as TSV's are. Building
// the library's tree of each page cost six times the plain text.
void BoxSink::WriteJson(int page, Pair size) {
  std::string& out = out_buffer_;
  out.clear();
  out += "{\"page\":";
  AppendInt(out, page);
  out += ",\"width\":";
  AppendPoints(out, size.x);
  out += ",\"height\":";
  AppendPoints(out, size.y);
  out += ",\"lines\":[";
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (i > 0) out.push_back(',');
    out += "{\"block\":";
    AppendInt(out, l.block);
    out += ",\"paragraph\":";
    AppendInt(out, l.paragraph);
    out += ",\"box\":";
    AppendBox(out, l.box);
    out += ",\"direction\":";
    AppendInt(out, Direction(l.frameBox.frame));
    out += ",\"words\":[";
    for (size_t k = l.first; k < l.end; ++k) {
      const BoxWord& w = words_[k];
      if (k > l.first) out.push_back(',');
      out += "{\"text\":";
      AppendString(out, TextOf(w));
      out += ",\"box\":";
      AppendBox(out, w.box);
      out += fonts_[w.font].written;
      if (w.leftward) out += ",\"leftward\":true";
      out.push_back('}');
    }
    out += "]}";
  }
  out += "]}\n";
  fwrite_unlocked(out.data(), 1, out.size(), out_);
}
