#include "driver/messages.h"

#include <unicode/uchar.h>
#include <unistd.h>

#include "driver/platform.h"

namespace {

std::string program = "quillon";
bool utf8Terminal = false;

// The width is fixed, so a digit that follows cannot be taken for part of the escape: 0x1b becomes
// \033.
void Octal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
size_t SequenceLength(std::string_view text, size_t at) {
  auto c = static_cast<unsigned char>(text[at]);
  // c0 and c1 could only begin overlong forms, and f5 and up code points past U+10FFFF, so they
  // count as no lead byte.
  size_t n = c >= 0xc2 && c <= 0xdf   ? 2
             : c >= 0xe0 && c <= 0xef ? 3
             : c >= 0xf0 && c <= 0xf4 ? 4
                                      : 0;
  // Checked before the loop, which would otherwise read past the end of a truncated sequence.
  if (n == 0 || at + n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  return n;
}

// The code point of the valid UTF-8 sequence of n bytes at p.
UChar32 CodePoint(const char* p, size_t n) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
  if (n == 2) return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
  if (n == 3) return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
}

// What a terminal does not show as itself: the C1 controls, and the
// characters that reorder or break a line without showing (the
// bidirectional controls and marks, line and paragraph separators).
bool Hidden(UChar32 cp) {
  if (cp < 0xa0) return true;
  int8_t type = u_charType(cp);
  return type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

void SetMessageStyle(const char* name, bool utf8) {
  // Set first, because Escape consults it for the name on the next line.
  utf8Terminal = utf8;
  program = Escape(name);
}

const std::string& ProgramName() {
  return program;
}

std::string Escape(std::string_view text, bool keepNewlines) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' && keepNewlines) {
      out += '\n';
      ++at;
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
      Octal(out, c);
      ++at;
    } else if (c < 0x7f) {
      out += static_cast<char>(c);
      ++at;
    } else if (!utf8Terminal) {
      // In ISO 8859 terminals 0x80 to 0x9f are the C1 controls.
      if (c < 0xa0)
        Octal(out, c);
      else
        out += static_cast<char>(c);
      ++at;
    } else if (size_t n = SequenceLength(text, at)) {
      bool control = Hidden(CodePoint(text.data() + at, n));
      for (size_t i = 0; i < n; ++i)
        if (control)
          Octal(out, static_cast<unsigned char>(text[at + i]));
        else
          out += text[at + i];
      at += n;
    } else {
      Octal(out, c);  // no UTF-8: shown as bytes
      ++at;
    }
  }
  return out;
}

void Say(const std::string& name, const std::string& message) {
  // Composed first so that it normally goes out in one write, and lines relayed by another thread
  // do not land inside it.
  std::string line = program + ": " + Escape(name) + ": " + message + "\n";
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

void SayAlone(const std::string& message) {
  std::string line = program + ": " + message + "\n";
  WriteAll(STDERR_FILENO, line.data(), line.size());
}
