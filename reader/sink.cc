// The text sink's lines of right-to-left script, by ICU's bidirectional
// algorithm and Arabic shaping.
#include "reader/sink.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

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
  bool marked = false, shaped = false;
  int32_t rtl = 0, ltr = 0, kept = 0;
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    int32_t at = i;
    U16_NEXT(text.data(), i, n, c);
    if (c >= 0x2066 && c <= 0x2069) {
      marked = true;
      continue;  // the word assembler's brackets go
    }
    if (RightToLeft(c)) ++rtl;
    else if (u_charDirection(c) == U_LEFT_TO_RIGHT) ++ltr;
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) shaped = true;
    for (int32_t k = at; k < i; ++k) text[kept++] = text[k];
  }
  n = kept;
  if (rtl == 0 && !marked) return false;
  std::vector<UChar> out(text.begin(), text.begin() + n);
  if (rtl > 0) {
    UBiDi* bidi = ubidi_open();
    if (!bidi) return false;  // no memory for it: the line as painted
    ubidi_setInverse(bidi, true);
    ubidi_setPara(bidi, text.data(), n, rtl >= ltr ? 1 : 0, nullptr, &error);
    out.resize(static_cast<size_t>(n) * 2 + 1);
    int32_t m = ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()),
                                     UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &error);
    ubidi_close(bidi);
    if (U_FAILURE(error)) return false;
    out.resize(static_cast<size_t>(m));
  }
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

// The word just closed, bracketed, with the space before it, goes left of
// the word before it: of the last word placed leftward, or of the text
// after the line's last space. A joined word takes the space before that
// place away.
void TextSink::MoveLeftWord() {
  size_t plain = line_.rfind(kLeftOpen), joinedAt = line_.rfind(kLeftJoinedOpen);
  bool joined = joinedAt != std::string::npos && (plain == std::string::npos || joinedAt > plain);
  size_t open = joined ? joinedAt : plain;
  if (open == std::string::npos) return;
  std::string word = line_.substr(open);
  size_t cut = open;
  if (cut > 0 && line_[cut - 1] == ' ') --cut;
  line_.resize(cut);
  size_t at = leftAt_;
  if (at == std::string::npos || at > line_.size()) {
    size_t space = line_.rfind(' ');
    at = space == std::string::npos ? 0 : space + 1;
  }
  if (at < line_.size()) word += ' ';
  if (joined && at > 0 && line_[at - 1] == ' ') line_.erase(--at, 1);
  line_.insert(at, word);
  leftAt_ = at;
}

void TextSink::EndLine() {
  if (line_.empty()) return;
  std::string_view line = line_;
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
  mayReorder_ = false;
  inLeftWord_ = false;
  leftAt_ = std::string::npos;
}
