// The page stage: a page is held whole, then written in the order that it
// reads.
//
// Running text is written as it was painted. Typesetters paint a page in
// its reading order, column after column and sheet after sheet, and that
// order is better than any that positions alone give (two columns, n-up
// sheets). Two things they paint out of that order are put right first.
// A header painted after the body it heads (a title bar painted once the
// page, or the virtual page of an n-up sheet, is filled) is read before
// that body, in rows; a footer painted after it already reads last.
//
// Plotting and drawing programs do not paint in reading order at all: they
// paint tick labels bottom-up, the title last and the legend anywhere. Such
// labels are told from running text by two things at once. Their lines in
// paint order are labels: short (kLabelWords words at most), or longer but
// standing in no block of kTextLines lines each set under the one before,
// as running text stands (a long title, a key of long entries, a row of
// tick labels over an axis title). And among a run of label lines the paint
// order climbs the page often (at least kFigureUps times, and in at least
// kFigureUpShare of the steps from one line to the next), where running
// text climbs only at the top of a new column or sheet, between long
// blocks. A run of label lines that climbs so is a figure, a whole page or
// a region between lines of running text: its level words are read in rows
// from the top, each row left to right, and its turned labels (axis titles)
// come after, as painted.
//
// Level means reading the way most of the page's words read: on a sheet
// turned as a whole (a landscape plot) that is the sheet's way.
#include "reader/page.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <utility>

namespace {

// A line of at most this many words can be a label: tick values, legend
// entries, node names and titles are short, lines of running text long.
constexpr size_t kLabelWords = 6;
// A run of label lines is a figure when it has at least kFigureLines level
// lines and its paint order climbs at least kFigureUps times, in at least
// kFigureUpShare of its steps. Two climbs keep a title painted last, or a
// header painted after the body, from turning a page round.
constexpr size_t kFigureLines = 3;
constexpr size_t kFigureUps = 2;
constexpr double kFigureUpShare = 0.25;
// A climb back to where a line of the run already starts is the page
// painted over again, not a label: it does not count.
//
// A word more than kStrayHeights times as tall as the page's usual word,
// or further than kStrayDistance usual heights from the page's usual
// place (text far off the page, a glyph scaled to fill the sheet), is no
// label: it neither makes nor joins a figure.
constexpr double kStrayHeights = 8;
constexpr double kStrayDistance = 100;
// Running text stands in blocks: lines each set under the one before, no
// more than kBlockGap of its height below it and overlapping it along. A
// block of kTextLines lines or more is running text; a long line in a
// smaller one may be a label.
constexpr size_t kTextLines = 4;
constexpr double kBlockGap = 1.0;
// A header painted after its body is one row of at most kMarginLines
// lines (a page's last lines may be more rows), all above that body. The
// body has at least kBodyLines lines, painted down the page, or running
// text that climbs it at most kBodyClimbs times (a column or two); not a
// figure, whose labels the figure rule reads.
constexpr size_t kMarginLines = 3;
// It stands no more than kMarginGap of its height above what it heads.
constexpr double kMarginGap = 6;
constexpr size_t kBodyLines = 3;
constexpr size_t kBodyClimbs = 1;
// The ways of reading that a page's main way is chosen from.
constexpr size_t kPageWays = 8;

// Layout mode: a gap between rows of more than kBlankPitch times the
// page's usual step from row to row is a blank line; a word whose column
// would lie past kMaxColumn (text far off the page) is set at it.
constexpr double kBlankPitch = 1.6;
// Words less than kSpacedGap characters apart are one space apart, as in
// proportional text, whose spaces the grid does not measure well; wider
// gaps are columns, set at their place on the grid.
constexpr double kSpacedGap = 1.5;
constexpr int64_t kMaxColumn = 400;
// The ways of reading that a page's grid is chosen from; words that read
// any further way are set after the grid.
constexpr size_t kLayoutWays = 8;

bool IsLevel(const PageStage::Held& w) { return w.level; }

// Across the page's frame y grows down the page.
int64_t Mid(const PageStage::Held& p) { return (p.box.minY + p.box.maxY) / 2; }

// Whether the line starting with word a climbs above the one starting with
// word b: a's middle lies above b's top.
bool Climbs(const PageStage::Held& a, const PageStage::Held& b) { return Mid(a) < b.box.minY; }

// Whether level line b is set under level line a, as the next line of a
// block of running text is.
bool Stacks(const PageStage::Line& a, const PageStage::Line& b) {
  if (!a.level || !b.level) return false;
  const int64_t height = a.box.maxY - a.box.minY;
  return b.minMid > a.maxMid && b.minMid > a.box.maxY &&
         static_cast<double>(b.box.minY - a.box.maxY) <= kBlockGap * static_cast<double>(height) &&
         b.box.minX < a.box.maxX && a.box.minX < b.box.maxX;
}

// Whether level lines a and b stand in one row: each has a middle within
// the other's extent across.
bool OneRow(const PageStage::Line& a, const PageStage::Line& b) {
  return b.minMid <= a.box.maxY && b.maxMid >= a.box.minY && a.minMid <= b.box.maxY &&
         a.maxMid >= b.box.minY;
}

// The level words of some lines: their box and the lowest and highest of
// their middles across.
struct Extent {
  size_t lines = 0;
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  int64_t minMid = INT64_MAX, maxMid = INT64_MIN;
  void Add(const PageStage::Line& l) {
    ++lines;
    minX = std::min(minX, l.box.minX);
    maxX = std::max(maxX, l.box.maxX);
    minY = std::min(minY, l.box.minY);
    maxY = std::max(maxY, l.box.maxY);
    minMid = std::min(minMid, l.minMid);
    maxMid = std::max(maxMid, l.maxMid);
  }
};

// Whether level line l stands wholly above the words of e, or wholly below
// them; and whether it takes a place along that they take.
bool Above(const PageStage::Line& l, const Extent& e) {
  return l.level && !l.leftward && l.box.maxY <= e.minMid && l.maxMid < e.minY &&
         static_cast<double>(e.minY - l.box.maxY) <=
             kMarginGap * static_cast<double>(l.box.maxY - l.box.minY);
}
bool Below(const PageStage::Line& l, const Extent& e) {
  return l.level && !l.leftward && l.box.minY >= e.maxMid && l.minMid > e.maxY;
}
bool Along(const PageStage::Line& l, const Extent& e) {
  return l.box.minX < e.maxX && e.minX < l.box.maxX;
}


double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// Level words, given by index, in rows from the top: a row is led by its
// highest word and takes in every word whose middle lies within that
// word's extent across; each row is ordered left to right.
std::vector<std::vector<size_t>> Rows(const std::vector<PageStage::Held>& words,
                                      std::vector<size_t> level) {
  std::stable_sort(level.begin(), level.end(), [&](size_t a, size_t b) {
    return Mid(words[a]) < Mid(words[b]);
  });
  std::vector<std::vector<size_t>> rows;
  const PageStage::Held* lead = nullptr;
  for (size_t i : level) {
    const PageStage::Held& p = words[i];
    // Each within the other's extent, so that a tall word leads no row of
    // small ones.
    if (!lead || Mid(p) > lead->box.maxY || Mid(*lead) < p.box.minY) {
      rows.emplace_back();
      lead = &p;
    }
    rows.back().push_back(i);
  }
  for (auto& row : rows)
    std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) {
      return words[a].box.minX < words[b].box.minX;
    });
  return rows;
}

// A number of at most kStackDigits digits alone on its line, stacked right
// above the one painted before it (their boxes overlap across the line, or
// lie less than kStackGap of the smaller height apart, and overlap along
// it), is a digit of a stack painted from the bottom up: a time
// signature, the figures of a bass. The stack reads from the top, and
// stands before the lines painted just before it that lie wholly below it.
constexpr size_t kStackDigits = 2;
constexpr double kStackGap = 0.5;

bool Digits(std::string_view t) {
  return !t.empty() && t.size() <= kStackDigits &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StackedOn(const PageStage::Held& upper, const PageStage::Held& lower) {
  const int64_t gap = lower.box.minY - upper.box.maxY;
  const int64_t height = std::min(upper.box.maxY - upper.box.minY, lower.box.maxY - lower.box.minY);
  return Mid(upper) < lower.box.minY && static_cast<double>(gap) < kStackGap * static_cast<double>(height) &&
         upper.box.minX < lower.box.maxX && lower.box.minX < upper.box.maxX;
}

// The order in which the page's words read with its stacks read down, by
// index; empty when it has none.
std::vector<size_t> StackOrder(const std::vector<PageStage::Held>& words, const std::string& bytes) {
  auto text = [&](size_t i) { return std::string_view(bytes).substr(words[i].offset, words[i].size); };
  auto lineStart = [&](size_t i) { return i == 0 || words[i].separator == Separator::newline; };
  // A digit alone on its line: words[i] starts a line that it ends.
  auto alone = [&](size_t i) {
    return lineStart(i) && (i + 1 == words.size() || lineStart(i + 1)) && words[i].level &&
           !words[i].leftward && Digits(text(i));
  };
  std::vector<size_t> order;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!alone(i) || !alone(i + 1) || !StackedOn(words[i + 1], words[i])) continue;
    size_t end = i + 2;
    while (end < words.size() && alone(end) && StackedOn(words[end], words[end - 1])) ++end;
    if (order.empty())
      for (size_t k = 0; k < words.size(); ++k) order.push_back(k);
    // Back over the lines before it that lie below its lowest digit.
    size_t at = i;
    while (at > 0) {
      size_t start = at - 1;
      while (!lineStart(start)) --start;
      bool below = true;
      for (size_t k = start; k < at && below; ++k)
        below = words[k].level && words[k].box.minY >= words[i].box.maxY;
      if (!below) break;
      at = start;
    }
    // order[at, end) is what it was: the lines below, then the stack. The
    // stack goes first, top down.
    std::vector<size_t> moved;
    for (size_t k = end; k-- > i;) moved.push_back(order[k]);
    for (size_t k = at; k < i; ++k) moved.push_back(order[k]);
    std::copy(moved.begin(), moved.end(), order.begin() + static_cast<std::ptrdiff_t>(at));
    i = end - 1;
  }
  return order;
}

}  // namespace

// The columns that a word's text takes on the grid.
size_t PageStage::Characters(std::string_view text) const {
  if (charset() != Charset::utf8) return text.size();
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

// A word's box on the page; a word of no face (a test's) has its
// corners' box.
static PageBox BoxOf(const Word& w) {
  if (w.face) return GlyphBox(*w.face, w.box);
  PageBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Pair& q : w.box.corners) b.Add({q.x, q.y, q.x, q.y});
  return b;
}

// Passes a word on to the sink; the page's first has no separator.
void PageStage::Put(const Word& w) {
  if (options_.boxes) {
    Word first = w;
    if (!pageHasWords_) first.separator = Separator::none;
    options_.boxes->Put(first, BoxOf(w), options_.boxes->FontOf(w.face));
  } else if (pageHasWords_ || w.separator == Separator::none) {
    sink_.Put(w);
  } else {
    Word first = w;
    first.separator = Separator::none;
    sink_.Put(first);
  }
  pageHasWords_ = wroteWords_ = true;
}

void PageStage::PutLeftward(Separator separator, const Held& h) {
  const std::string_view text = TextOf(h);
  out_.leftward = true;
  out_.joinedLeft = h.joinedLeft;
  PutOut(separator, text.substr(0, h.leftSize));
  out_.leftward = out_.joinedLeft = false;
  if (h.leftSize < h.size) PutOut(Separator::none, text.substr(h.leftSize));
}

// To the box sink, in the order that the text sink would take the word.
void PageStage::PutBoxed(Separator separator, const Held& h) {
  const Where& where = where_[static_cast<size_t>(&h - words_.data())];
  out_.text = TextOf(h);
  out_.separator = pageHasWords_ ? separator : Separator::none;
  out_.box = where.placed;
  out_.paintedLeftward = where.paintedLeftward;
  options_.boxes->Put(out_, where.box, where.font);
  pageHasWords_ = wroteWords_ = true;
}

void PageStage::Add(const Word& w) {
  if (dropping_) return;
  if (streaming_) {
    Put(w);
    return;
  }
  // A word written on without a separator (pieces of a long string) is
  // part of the word before it, wherever that goes.
  const auto size = static_cast<uint32_t>(w.text.size());
  if (w.separator == Separator::none && !w.leftward && !words_.empty()) {
    bytes_.append(w.text);
    words_.back().size += size;
    if (options_.boxes) where_.back().box.Add(BoxOf(w));
  } else {
    // Its separator goes before it, as the sink would write it.
    if (w.separator != Separator::none) bytes_.push_back(SeparatorByte(w.separator));
    words_.push_back({w.separator, w.box.frame == kPageFrame, w.leftward, w.joinedLeft,
                      static_cast<uint32_t>(bytes_.size()), size, size, w.box.box, w.box.frame});
    bytes_.append(w.text);
    if (options_.boxes) where_.push_back({w.box, BoxOf(w), options_.boxes->FontOf(w.face), w.paintedLeftward});
  }
  textBytes_ += size;
  if (words_.size() > kHeldWords || textBytes_ > kHeldBytes) {
    WritePainted(0, words_.size());
    Clear();
    streaming_ = true;
  }
}

// A page held as painted, in ISO Latin-1 and with no boxes asked for, is
// in bytes_ as the sink would write it: it goes on in one piece. Each
// word's place in bytes_ is checked, so that a page whose words were
// reordered, or given other separators, goes on word by word.
bool PageStage::WriteAsHeld() {
  if (options_.boxes || charset() != Charset::latin1 || words_.empty()) return false;
  size_t at = 0;
  for (const Held& h : words_) {
    if (h.leftward) return false;
    if (h.separator != Separator::none) {
      if (bytes_[at] != SeparatorByte(h.separator)) return false;
      ++at;
    }
    if (h.offset != at) return false;
    at += h.size;
  }
  if (at != bytes_.size()) return false;
  // The page's first word has no separator.
  const size_t from = !pageHasWords_ && words_[0].separator != Separator::none ? 1 : 0;
  sink_.PutHeld(std::string_view(bytes_).substr(from));
  pageHasWords_ = wroteWords_ = true;
  return true;
}

void PageStage::Clear() {
  words_.clear();
  bytes_.clear();
  where_.clear();
  textBytes_ = 0;
}

void PageStage::WritePainted(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) Put(words_[i].separator, words_[i]);
}

void PageStage::WriteRows(const std::vector<size_t>& level) {
  for (const auto& row : Rows(words_, level)) {
    Separator s = Separator::newline;
    for (size_t i : row) {
      Put(s, words_[i]);
      s = Separator::space;
    }
  }
}

// The words that read the page's main way are level: the way most of them
// read, or the page's own when no other way has more.
void PageStage::MarkLevel() {
  std::vector<std::pair<Frame, size_t>> ways;
  size_t pageWay = 0;
  for (const Held& w : words_) {
    if (w.level) {
      ++pageWay;
      continue;
    }
    auto way = std::find_if(ways.begin(), ways.end(),
                            [&](const auto& f) { return f.first == w.frame; });
    if (way != ways.end()) ++way->second;
    else if (ways.size() < kPageWays) ways.push_back({w.frame, 1});
  }
  const std::pair<Frame, size_t>* main = nullptr;
  for (const auto& way : ways)
    if (way.second > (main ? main->second : pageWay)) main = &way;
  if (!main) return;
  const Frame frame = main->first;
  for (Held& w : words_) w.level = w.frame == frame;
}

// The page's lines as painted, each with its extent, and whether it may be
// a label: a line of turned words, a short one, or one in a short block.
void PageStage::FindLines() {
  lines_.clear();
  for (size_t i = 0; i < words_.size(); ++i) {
    const Held& w = words_[i];
    if (i == 0 || w.separator == Separator::newline)
      lines_.push_back({i, i, true, false, false, false,
                        {INT64_MAX, INT64_MIN, INT64_MIN, INT64_MAX}, INT64_MAX, INT64_MIN});
    Line& l = lines_.back();
    l.end = i + 1;
    l.leftward = l.leftward || w.leftward;
    if (!w.level) {
      l.level = false;
      continue;
    }
    l.box.minX = std::min(l.box.minX, w.box.minX);
    l.box.maxX = std::max(l.box.maxX, w.box.maxX);
    l.box.minY = std::min(l.box.minY, w.box.minY);
    l.box.maxY = std::max(l.box.maxY, w.box.maxY);
    l.minMid = std::min(l.minMid, Mid(w));
    l.maxMid = std::max(l.maxMid, Mid(w));
  }
  size_t block = 0;
  for (size_t j = 0; j <= lines_.size(); ++j) {
    if (j > 0 && j < lines_.size() && Stacks(lines_[j - 1], lines_[j])) continue;
    const bool text = j - block >= kTextLines;
    for (size_t k = block; k < j; ++k) {
      Line& l = lines_[k];
      l.text = l.level && text;
      l.label = !l.level || l.end - l.first <= kLabelWords || !text;
    }
    block = j;
  }
}

// Headers painted after their body go before it: after each body of
// running text, and at the page's end after all of it (a sheet's own
// header painted once its virtual pages are). The lines are then read in
// that order, each header in rows.
void PageStage::PlaceMargins() {
  const size_t n = lines_.size();
  std::vector<size_t> order;
  order.reserve(n);
  std::vector<char> header(n, 0);
  bool moved = false;
  // The body being painted: from order[start] on.
  size_t start = 0, climbs = 0;
  bool text = false;
  Extent body;
  const Held* last = nullptr;
  for (size_t k = 0; k < n;) {
    if (body.lines >= kBodyLines && (climbs == 0 || (text && climbs <= kBodyClimbs))) {
      // The lines of one row above the body.
      size_t m = 0;
      bool along = false;
      for (; k + m < n && m <= kMarginLines && Above(lines_[k + m], body) &&
             (m == 0 || OneRow(lines_[k], lines_[k + m]));
           ++m)
        along = along || Along(lines_[k + m], body);
      // A header stands over its body, and what follows it is no line set
      // under it.
      if (m > 0 && m <= kMarginLines && along &&
          (k + m == n || !Stacks(lines_[k + m - 1], lines_[k + m]))) {
        for (size_t j = k; j < k + m; ++j) header[j] = 1;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(start), m, 0);
        std::iota(order.begin() + static_cast<std::ptrdiff_t>(start),
                  order.begin() + static_cast<std::ptrdiff_t>(start + m), k);
        k += m;
        start = order.size();
        climbs = 0;
        text = false;
        body = {};
        last = nullptr;
        moved = true;
        continue;
      }
    }
    order.push_back(k);
    if (lines_[k].level) {
      const Held& first = words_[lines_[k].first];
      if (last && Climbs(first, *last)) ++climbs;
      last = &first;
      body.Add(lines_[k]);
      text = text || lines_[k].text;
    }
    ++k;
  }
  // The page's last lines, each above or below all that was painted before
  // them, the most of them that are: those above head the page.
  std::vector<size_t> top;
  const size_t most = std::min(kMarginLines + 1, order.size());
  Extent rest;
  bool restText = false;
  auto add = [&](size_t j) {
    const Line& l = lines_[order[j]];
    if (l.level) rest.Add(l);
    restText = restText || l.text;
  };
  for (size_t j = 0; j + most < order.size(); ++j) add(j);
  for (size_t m = most; m > 0; add(order.size() - m), --m) {
    if (!restText || rest.lines < kBodyLines) continue;
    bool margins = true;
    for (size_t j = order.size() - m; j < order.size() && margins; ++j)
      margins = Above(lines_[order[j]], rest) || Below(lines_[order[j]], rest);
    if (!margins) continue;
    for (size_t j = order.size() - m; j < order.size(); ++j)
      if (Above(lines_[order[j]], rest)) top.push_back(j);
    break;
  }
  if (!top.empty()) {
    std::vector<size_t> front;
    for (size_t j : top) {
      front.push_back(order[j]);
      header[order[j]] = 1;
    }
    for (auto j = top.rbegin(); j != top.rend(); ++j)
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(*j));
    order.insert(order.begin(), front.begin(), front.end());
    moved = true;
  }
  if (!moved) return;
  // The words again, in the order found; each line starts a line, each
  // header's words in rows.
  std::vector<Held> words;
  words.reserve(words_.size());
  std::vector<Where> where;
  std::vector<size_t> rowed;
  auto take = [&](size_t i, Separator s) {
    words.push_back(words_[i]);
    words.back().separator = s;
    if (options_.boxes) where.push_back(where_[i]);
  };
  for (size_t j = 0; j < order.size(); ++j) {
    const Line& l = lines_[order[j]];
    if (header[order[j]]) {
      for (size_t i = l.first; i < l.end; ++i) rowed.push_back(i);
      if (j + 1 < order.size() && header[order[j + 1]]) continue;
      for (const auto& row : Rows(words_, rowed)) {
        Separator s = Separator::newline;
        for (size_t i : row) {
          take(i, s);
          s = Separator::space;
        }
      }
      rowed.clear();
      continue;
    }
    for (size_t i = l.first; i < l.end; ++i)
      take(i, i == l.first ? Separator::newline : words_[i].separator);
  }
  words_ = std::move(words);
  where_ = std::move(where);
  FindLines();
}

// Whether some run of label lines climbs the page often enough to be a
// figure, counting every climb and every word: most pages of running text
// are seen to be none at once, and a page that is ends up one on a closer
// look only, with its repaints and stray words set apart.
bool PageStage::MayHoldFigure() const {
  size_t ups = 0;
  const Held* last = nullptr;
  for (const Line& l : lines_) {
    if (l.level && !l.label) {
      ups = 0;
      last = nullptr;
      continue;
    }
    if (!l.level) continue;
    if (last && Climbs(words_[l.first], *last) && ++ups >= kFigureUps) return true;
    last = &words_[l.first];
  }
  return false;
}

void PageStage::Write() {
  if (words_.empty()) return;
  if (const std::vector<size_t> order = StackOrder(words_, bytes_); !order.empty()) {
    std::vector<Held> words;
    std::vector<Where> where;
    for (size_t i : order) {
      words.push_back(words_[i]);
      // The page's first word, which had none, now starts a line within it.
      if (i == 0) words.back().separator = Separator::newline;
      if (!where_.empty()) where.push_back(where_[i]);
    }
    words_ = std::move(words);
    where_ = std::move(where);
  }
  if (options_.layout) {
    WriteLayout();
  } else {
    MarkLevel();
    FindLines();
    PlaceMargins();
    const std::vector<Line>& lines = lines_;
    if (!MayHoldFigure()) {
      if (!WriteAsHeld()) WritePainted(0, words_.size());
      Clear();
      return;
    }
    // The page's usual word: its height and its middle.
    std::vector<double> heights, xs, ys;
    for (const Held& w : words_) {
      if (!IsLevel(w)) continue;
      heights.push_back(static_cast<double>(w.box.maxY - w.box.minY));
      xs.push_back(static_cast<double>(w.box.minX));
      ys.push_back(static_cast<double>(Mid(w)));
    }
    double height = Median(heights), x = Median(xs), y = Median(ys);
    auto stray = [&](const PageStage::Held& p) {
      double h = static_cast<double>(p.box.maxY - p.box.minY);
      double reach = kStrayDistance * height;
      return h > kStrayHeights * height ||
             std::abs(static_cast<double>(p.box.minX) - x) > reach ||
             std::abs(static_cast<double>(Mid(p)) - y) > reach;
    };
    auto isLabel = [&](const Line& l) {
      for (size_t i = l.first; i < l.end; ++i)
        if (IsLevel(words_[i]) && stray(words_[i])) return false;
      return l.label;
    };
    size_t k = 0;
    while (k < lines.size()) {
      if (!isLabel(lines[k])) {
        WritePainted(lines[k].first, lines[k].end);
        ++k;
        continue;
      }
      size_t end = k;
      while (end < lines.size() && isLabel(lines[end])) ++end;
      // A short paragraph painted after a figure and set below all of it
      // is running text that follows it: two long lines or more, each set
      // under the one before.
      size_t tail = end;
      auto isLong = [&](const Line& l) { return l.level && l.end - l.first > kLabelWords; };
      while (tail > k && isLong(lines[tail - 1]) &&
             (tail == end || Stacks(lines[tail - 1], lines[tail])))
        --tail;
      if (end - tail >= 2) {
        Extent above;
        for (size_t j = k; j < tail; ++j)
          if (lines[j].level) above.Add(lines[j]);
        bool below = above.lines > 0;
        for (size_t j = tail; j < end && below; ++j)
          below = lines[j].box.minY >= above.maxMid && lines[j].minMid > above.maxY;
        if (below) end = tail;
      }
      size_t levelLines = 0, ups = 0;
      const PageStage::Held* last = nullptr;
      std::set<std::pair<int64_t, int64_t>> starts;
      for (size_t j = k; j < end; ++j) {
        if (!lines[j].level) continue;
        const PageStage::Held& first = words_[lines[j].first];
        bool again = !starts.insert({first.box.minX, Mid(first)}).second;
        if (last && !again && Climbs(first, *last)) ++ups;
        last = &first;
        ++levelLines;
      }
      bool figure = levelLines >= kFigureLines && ups >= kFigureUps &&
                    static_cast<double>(ups) >= kFigureUpShare * static_cast<double>(levelLines - 1);
      if (!figure) {
        WritePainted(lines[k].first, lines[end - 1].end);
      } else {
        std::vector<size_t> level;
        for (size_t i = lines[k].first; i < lines[end - 1].end; ++i)
          if (IsLevel(words_[i])) level.push_back(i);
        Break();
        WriteRows(level);
        Break();
        // The turned labels after, as painted, each starting a line.
        bool lineStart = true;
        for (size_t j = k; j < end; ++j) {
          if (lines[j].level) continue;
          lineStart = true;
          for (size_t i = lines[j].first; i < lines[j].end; ++i) {
            if (IsLevel(words_[i])) continue;
            Put(lineStart ? Separator::newline : words_[i].separator, words_[i]);
            lineStart = false;
          }
        }
      }
      k = end;
    }
  }
  Clear();
}

// Layout mode: the words that read the page's main way in rows from the
// top, each set at the column that its left edge gives on a grid of the
// page's usual character width, counted from the page's left margin; one
// blank line where rows lie further apart than usual; words that read
// another way after, as lines of their own.
void PageStage::WriteLayout() {
  // The grid runs the way most of the page's words read: a sheet turned
  // as a whole (n-up, landscape) is laid out as it reads.
  std::vector<std::pair<Frame, size_t>> ways;
  for (const Held& w : words_) {
    auto way = std::find_if(ways.begin(), ways.end(),
                            [&](const auto& f) { return SameWay(f.first, w.frame); });
    if (way != ways.end()) ++way->second;
    else if (ways.size() < kLayoutWays) ways.push_back({w.frame, 1});
  }
  Frame grid = kPageFrame;
  size_t most = 0;
  for (const auto& way : ways)
    if (way.second > most) grid = way.first, most = way.second;
  auto onGrid = [&](const Held& w) { return SameWay(grid, w.frame); };
  std::vector<size_t> level;
  std::vector<double> widths;
  int64_t margin = INT64_MAX;
  for (size_t i = 0; i < words_.size(); ++i) {
    const PageStage::Held& p = words_[i];
    if (!onGrid(p)) continue;
    level.push_back(i);
    margin = std::min(margin, p.box.minX);
    size_t n = Characters(TextOf(p));
    if (n > 0 && p.box.maxX > p.box.minX)
      widths.push_back(static_cast<double>(p.box.maxX - p.box.minX) / static_cast<double>(n));
  }
  double cw = Median(widths);
  auto rows = Rows(words_, level);
  std::vector<double> steps;
  for (size_t r = 1; r < rows.size(); ++r)
    steps.push_back(static_cast<double>(Mid(words_[rows[r][0]]) -
                                        Mid(words_[rows[r - 1][0]])));
  std::vector<double> sorted = steps;
  double pitch = Median(sorted);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (pageHasWords_) {
      sink_.NewLine();
      if (r > 0 && pitch > 0 && steps[r - 1] > kBlankPitch * pitch) sink_.NewLine();
    }
    int64_t cursor = 0, lastEnd = 0;
    for (size_t i : rows[r]) {
      const PageStage::Held& p = words_[i];
      std::string_view text = TextOf(p);
      int64_t column = cursor;
      bool spaced = cursor > 0 && static_cast<double>(p.box.minX - lastEnd) < kSpacedGap * cw;
      if (cw > 0 && !spaced) {
        double c = std::round(static_cast<double>(p.box.minX - margin) / cw);
        column = static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(kMaxColumn)));
      }
      // A word placed leftward stands where it lies; one joined to the
      // word before it touches that word.
      if (cursor > 0 && column <= cursor) column = p.joinedLeft ? cursor : cursor + 1;
      if (column > cursor) sink_.PutSpaces(static_cast<size_t>(column - cursor));
      cursor = column;
      out_.text = text;
      out_.separator = Separator::none;
      sink_.Put(out_);
      cursor += static_cast<int64_t>(Characters(text));
      lastEnd = p.box.maxX;
      pageHasWords_ = wroteWords_ = true;
    }
  }
  bool lineStart = true;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (onGrid(words_[i])) {
      lineStart = true;
      continue;
    }
    Put(lineStart ? Separator::newline : words_[i].separator, words_[i]);
    lineStart = false;
  }
}

void PageStage::EndText() {
  if (dropping_) return;
  Write();
  if (options_.boxes) {
    // Text after the last page's end is on a page of its own.
    if (pageHasWords_) options_.boxes->EndPage(pagesEnded_ + 1, pageSize_);
    pageHasWords_ = false;
    return;
  }
  if (pageHasWords_) sink_.NewLine();
}

void PageStage::EndPage() {
  if (!dropping_ && options_.boxes) {
    Write();
    options_.boxes->EndPage(pagesEnded_ + 1, pageSize_);
  } else if (!dropping_) {
    EndText();
    sink_.EndPage();
  }
  pageHasWords_ = false;
  streaming_ = false;
  ++pagesEnded_;
  dropping_ = !Kept(pagesEnded_ + 1);
  // The number the box sink gives the parts of a page too big to hold.
  if (options_.boxes) options_.boxes->OnPage(pagesEnded_ + 1);
}
