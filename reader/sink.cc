// The text sink's lines of right-to-left script, by ICU's bidirectional
// algorithm and Arabic shaping.
#include "reader/sink.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace {

bool RightToLeft(UChar32 c) {
  UCharDirection d = u_charDirection(c);
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// The line (without its end), in visual order, in logical order: turned
// back by the inverse algorithm in a paragraph of the direction most of
// its letters have. Arabic presentation forms become their letters.
// False when nothing is to change.
bool Logical(std::string_view line, std::string& bytes) {
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(nullptr, 0, &n, line.data(), static_cast<int32_t>(line.size()), &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return false;
  error = U_ZERO_ERROR;
  std::vector<UChar> text(static_cast<size_t>(n) + 1);
  u_strFromUTF8(text.data(), n + 1, &n, line.data(), static_cast<int32_t>(line.size()), &error);
  if (U_FAILURE(error)) return false;
  bool shaped = false;
  int32_t rtl = 0, ltr = 0;
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(text.data(), i, n, c);
    if (RightToLeft(c)) ++rtl;
    else if (u_charDirection(c) == U_LEFT_TO_RIGHT) ++ltr;
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) shaped = true;
  }
  if (rtl == 0) return false;
  UBiDi* bidi = ubidi_open();
  if (!bidi) return false;  // no memory for it: the line as painted
  ubidi_setInverse(bidi, true);
  ubidi_setPara(bidi, text.data(), n, rtl >= ltr ? 1 : 0, nullptr, &error);
  std::vector<UChar> out(static_cast<size_t>(n) * 2 + 1);
  int32_t reordered =
      ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()),
                           UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &error);
  ubidi_close(bidi);
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<size_t>(reordered));
  if (shaped) {
    std::vector<UChar> letters(out.size() * 2 + 1);
    int32_t m = u_shapeArabic(out.data(), static_cast<int32_t>(out.size()), letters.data(),
                              static_cast<int32_t>(letters.size()),
                              U_SHAPE_LETTERS_UNSHAPE | U_SHAPE_LENGTH_GROW_SHRINK |
                                  U_SHAPE_TEXT_DIRECTION_LOGICAL,
                              &error);
    if (U_FAILURE(error)) return false;
    letters.resize(static_cast<size_t>(m));
    out = std::move(letters);
  }
  bytes.assign(out.size() * 3 + 1, '\0');
  int32_t written = 0;
  u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &written, out.data(),
              static_cast<int32_t>(out.size()), &error);
  if (U_FAILURE(error)) return false;
  bytes.resize(static_cast<size_t>(written));
  return true;
}

}  // namespace

void TextSink::Hold(std::string_view text) {
  bool spaceOnly = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= kFirstRtlLead) mayReorder_ = true;
    if (c == ' ') {
      afterSpace_ = line_.size() + i + 1;
      cut_ = false;
    } else {
      spaceOnly = false;
    }
  }
  line_.append(text);
  if (!spaceOnly && inRun_) {
    // A word placed as usual ends the run; one that no word joined, after
    // a word that ended the line, is nothing.
    if (runs_.back().words == 0) runs_.pop_back();
    inRun_ = false;
  }
  Bound();
}

// Memory stays bounded: the rest of a line too long to hold passes as it
// is, in visual order.
void TextSink::Bound() {
  if (line_.size() + runText_.size() + runEnds_.size() < kLongestLine) return;
  passing_ = cut_ = true;
  EndLine();
}

// Takes away the space that ends line_, if one does. Only a word whose
// text ends with a space leaves one there: the space before the next word
// is its separator, which a word placed leftward takes with it.
void TextSink::PopSpace() {
  if (!line_.ends_with(' ')) return;
  line_.pop_back();
  for (auto r = runs_.rbegin(); r != runs_.rend() && r->at > line_.size(); ++r)
    r->at = line_.size();
  // A space before the last run matters no more than the run's place: the
  // search goes no further back, and the line costs its length once.
  const size_t from = runs_.empty() ? 0 : runs_.back().at;
  afterSpace_ = line_.size();
  while (afterSpace_ > from && line_[afterSpace_ - 1] != ' ') --afterSpace_;
}

// The word goes left of the word before it, with a space after it: of the
// last word placed leftward, or of the text after the line's last space. A
// joined word takes the space before that place away.
void TextSink::PutLeft(const Word& w) {
  for (char c : w.text)
    if (static_cast<unsigned char>(c) >= kFirstRtlLead) mayReorder_ = true;
  // Its separator is the space that it takes with it; a word that came
  // without one takes the line's last space.
  if (w.separator == Separator::none) PopSpace();
  if (!inRun_) {
    inRun_ = true;
    // The line's last space is in line_, or it follows the last run.
    const size_t at = std::max(afterSpace_, runs_.empty() ? 0 : runs_.back().at);
    if (at == line_.size()) {
      // Nothing is left of it: the word ends the line, and the run goes
      // left of it.
      if (w.joinedLeft) PopSpace();
      runs_.push_back({line_.size(), static_cast<uint32_t>(runEnds_.size()), 0, 0});
      for (size_t i = 0; i < w.text.size(); ++i)
        if (w.text[i] == ' ') afterSpace_ = line_.size() + i + 1;
      line_.append(w.text);
      Bound();
      return;
    }
    runs_.push_back({at, static_cast<uint32_t>(runEnds_.size()), 0, 0});
  }
  Run& run = runs_.back();
  runText_.append(w.text);
  runEnds_.push_back(static_cast<uint32_t>(runText_.size()));
  ++run.words;
  if (w.joinedLeft) ++run.joins;
  cut_ = false;  // the space after it is held
  Bound();
}

// The line held, with each run set into it: its words in the order they
// were placed, right to left.
void TextSink::Visual(std::string& visual) const {
  visual.reserve(line_.size() + runText_.size() + runEnds_.size());
  size_t from = 0;
  for (const Run& r : runs_) {
    visual.append(line_, from, r.at - from);
    from = r.at;
    for (uint32_t j = 0; j < r.joins; ++j)
      if (visual.ends_with(' ')) visual.pop_back();
    for (uint32_t k = r.first + r.words; k-- > r.first;) {
      const uint32_t begin = k > 0 ? runEnds_[k - 1] : 0;
      visual.append(runText_, begin, runEnds_[k] - begin);
      visual.push_back(' ');
    }
  }
  visual.append(line_, from);
}

void TextSink::EndLine() {
  if (line_.empty() && runs_.empty()) return;
  std::string visual;
  if (!runs_.empty()) Visual(visual);
  std::string_view line = runs_.empty() ? std::string_view(line_) : visual;
  size_t body = line.size();
  while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\f')) --body;
  std::string logical;
  if (mayReorder_ && !passing_ && Logical(line.substr(0, body), logical)) {
    fwrite_unlocked(logical.data(), 1, logical.size(), out_);
    fwrite_unlocked(line.data() + body, 1, line.size() - body, out_);
  } else {
    fwrite_unlocked(line.data(), 1, line.size(), out_);
  }
  line_.clear();
  runs_.clear();
  runText_.clear();
  runEnds_.clear();
  afterSpace_ = 0;
  inRun_ = false;
  mayReorder_ = false;
}
