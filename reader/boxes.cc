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

// Points to two places, as written.
double Rounded(double v) { return std::round(v * 100) / 100; }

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

// TSV text has no tabs or line breaks of its own: they would shift the
// columns.
void PutField(std::string_view text, std::FILE* out) {
  for (char c : text) putc_unlocked(c == '\t' || c == '\n' || c == '\r' ? ' ' : c, out);
}

void PutRow(std::FILE* out, int level, int page, int paragraph, int block, int line, int word,
            const PageBox& b, int conf) {
  std::fprintf(out, "%d\t%d\t%d\t%d\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t", level, page,
               paragraph, block, line, word, b.left, b.top, b.right - b.left, b.bottom - b.top,
               conf);
}

nlohmann::ordered_json BoxJson(const PageBox& b) {
  return {Rounded(b.left), Rounded(b.top), Rounded(b.right), Rounded(b.bottom)};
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

void BoxSink::Put(const Word& w, const PageBox& box) {
  const auto size = static_cast<uint32_t>(w.text.size());
  if (w.separator == Separator::none && !words_.empty()) {
    BoxWord& last = words_.back();
    bytes_.append(w.text);
    last.size += size;
    last.box.Add(box);
    last.leftward = last.leftward || w.paintedLeftward;
    lines_.back().box.Add(box);
    return;
  }
  if (words_.size() >= kHeldWords) {
    EndPage(heldPage_ ? heldPage_ : -1, {});
  }
  const Extent e = ExtentIn(w.box.frame, w.box.corners);
  if (w.separator != Separator::space || lines_.empty()) {
    lines_.push_back({words_.size(), words_.size(), box, w.box, breakNext_});
    lines_.back().frameBox.box = {static_cast<int64_t>(std::floor(e.minX)),
                                  static_cast<int64_t>(std::floor(e.maxY)),
                                  static_cast<int64_t>(std::floor(e.maxX)),
                                  static_cast<int64_t>(std::floor(e.minY))};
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
  words_.push_back({static_cast<uint32_t>(bytes_.size()), size, box, w.face, w.paintedLeftward});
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
  if (part) page = heldPage_;
  Group();
  if (form_ == BoxForm::tsv) WriteTsv(page, size);
  else WriteJson(page, size);
  words_.clear();
  lines_.clear();
  bytes_.clear();
  heldPage_ = part ? page : 0;
}

void BoxSink::WriteTsv(int page, Pair size) {
  if (!headerWritten_) {
    std::fputs(
        "level\tpage_num\tpar_num\tblock_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
        "text\n",
        out_);
    headerWritten_ = true;
  }
  PutRow(out_, 1, page, 0, 0, 0, 0, {0, 0, size.x, size.y}, -1);
  putc_unlocked('\n', out_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (i == 0 || l.block != lines_[i - 1].block) {
      PageBox b = l.box;
      for (size_t j = i + 1; j < lines_.size() && lines_[j].block == l.block; ++j)
        b.Add(lines_[j].box);
      PutRow(out_, 2, page, 0, l.block, 0, 0, b, -1);
      putc_unlocked('\n', out_);
    }
    if (l.number == 1) {
      PageBox b = l.box;
      for (size_t j = i + 1; j < lines_.size() && lines_[j].block == l.block &&
                             lines_[j].paragraph == l.paragraph;
           ++j)
        b.Add(lines_[j].box);
      PutRow(out_, 3, page, l.paragraph, l.block, 0, 0, b, -1);
      putc_unlocked('\n', out_);
    }
    PutRow(out_, 4, page, l.paragraph, l.block, l.number, 0, l.box, -1);
    putc_unlocked('\n', out_);
    for (size_t k = l.first; k < l.end; ++k) {
      const BoxWord& w = words_[k];
      PutRow(out_, 5, page, l.paragraph, l.block, l.number, static_cast<int>(k - l.first + 1),
             w.box, 100);
      PutField(TextOf(w), out_);
      putc_unlocked('\n', out_);
    }
  }
}

void BoxSink::WriteJson(int page, Pair size) {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const Line& l : lines_) {
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    for (size_t k = l.first; k < l.end; ++k) {
      const BoxWord& w = words_[k];
      nlohmann::ordered_json word = {{"text", TextOf(w)},
                             {"box", BoxJson(w.box)},
                             {"font", w.face ? w.face->name : std::string_view()},
                             {"size", w.face ? Rounded(w.face->em) : 0.0}};
      if (w.leftward) word["leftward"] = true;
      words.push_back(std::move(word));
    }
    lines.push_back({{"block", l.block},
                     {"paragraph", l.paragraph},
                     {"box", BoxJson(l.box)},
                     {"direction", Direction(l.frameBox.frame)},
                     {"words", std::move(words)}});
  }
  nlohmann::ordered_json object = {{"page", page},
                           {"width", Rounded(size.x)},
                           {"height", Rounded(size.y)},
                           {"lines", std::move(lines)}};
  // Text that is no UTF-8 (a font's own bytes) is replaced, never fatal.
  std::string text = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text.push_back('\n');
  fwrite_unlocked(text.data(), 1, text.size(), out_);
}
