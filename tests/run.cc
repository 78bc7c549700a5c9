/*
 * Support code for the end-to-end tests, in three parts. Run starts a program, feeds its input,
 * gathers its output and reports how it ended. Small file helpers prepare and inspect the
 * directories such runs work in. The rest measures how alike two texts are: ComparableWords and
 * Lines bring texts to a common form, GroffText recovers plain text from positioned typesetter
 * output, and WordRecall, WordAccuracy and LineAccuracy turn two sequences into a score from 0 to
 * 1. Scores mean something only when both sides went through the same normalising step.
 */
#include "tests/run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

// Forks, connects the child's three standard streams to pipes and polls them until both outputs
// reach end of file and the input is delivered, or the time limit passes. argv must hold at least
// the program name. A failed start is not thrown but shows as an exit status: 126 when the
// directory change fails, 127 when exec does.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its own copy of in[1] above all: while any write end stays open, reading
    // standard input never reaches end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Removal comes first, so a name listed in both unset and env ends up set. execvp then
    // searches the PATH that results from these changes.
    for (auto& name : options.unset) unsetenv(name.c_str());
    for (auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent still held the write ends of out and err, its reads would never see end of
  // file and the loop below could not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child may exit without reading all its input. With the signal ignored, the write below
  // returns an error instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  RunResult r;
  size_t written = 0;
  // With nothing to send, the child gets end of file at once. poll skips entries whose descriptor
  // is negative, so -1 marks a finished stream here and in the loop.
  if (options.input.empty()) close(in[1]), in[1] = -1;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  // Counts the output pipes that have not reached end of file; the input is tracked by fds[2].fd
  // alone.
  int open = 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.limitSeconds);
  while (open > 0 || fds[2].fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 && !r.hung) {
      r.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    // A timeout or an interrupted call goes back to the top, where the time left is worked out
    // again.
    if (poll(fds, 3, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup is handled by reading too, since data may still be in the pipe; only a read that
      // returns nothing closes it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(fds[2].fd, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += n;
      // A failed write means the child no longer takes input, so the remainder is dropped and the
      // run goes on collecting output.
      if (n <= 0 || written == options.input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  // Descriptors are still open here only after the time limit broke the loop.
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status;
  waitpid(pid, &status, 0);
  // Only one of the two fields is set, so a killed run keeps status -1.
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  else r.signal = WTERMSIG(status);
  return r;
}

std::string MakeTempDir() {
  // mkdtemp writes the name it chose over the X characters, so this must be a writable array. The
  // caller removes the directory.
  char tmpl[] = "/tmp/quillon-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  return tmpl;
}

void RemoveTree(const std::string& dir) {
  std::error_code ec;
  // A test may have taken away rights on the directory, and emptying it needs them back. Only dir
  // itself is changed, and errors are ignored, so a missing directory is no failure.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

// Sorting makes the result comparable, since directory order is unspecified. A directory that
// cannot be read gives an empty list.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Extra words in actual cost nothing: expected a b c against actual a x c has the common
// subsequence a c, so 2/3. Only two rows of the table are kept, and column 0 stays 0 in both.
double WordRecall(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  if (expected.empty()) return 1.0;
  std::vector<int> row(actual.size() + 1, 0), next(actual.size() + 1, 0);
  for (const auto& e : expected) {
    for (size_t j = 0; j < actual.size(); ++j)
      next[j + 1] = e == actual[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return static_cast<double>(row[actual.size()]) / expected.size();
}

namespace {

// One code point from UTF-8 at pos, or -1 when the bytes are no UTF-8.
long DecodeUtf8(const std::string& s, size_t& pos) {
  unsigned char c = s[pos];
  // The lead byte's high bits tell how many continuation bytes follow; a stray continuation byte
  // gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || pos + extra >= s.size() + (extra == 0)) return -1;
  // The mask keeps the lead byte's payload. For c3 a9, extra is 1, the mask 1f leaves 3, and 3 <<
  // 6 | 29 gives e9. pos moves only on success.
  long cp = extra == 0 ? c : c & (0x3f >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char d = s[pos + i];
    if ((d >> 6) != 2) return -1;
    cp = cp << 6 | (d & 0x3f);
  }
  pos += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::vector<long> CodePoints(const std::string& text) {
  std::vector<long> cps;
  for (size_t pos = 0; pos < text.size();) {
    long cp = DecodeUtf8(text, pos);
    if (cp < 0) {  // not UTF-8: the whole text is Latin-1
      cps.assign(text.begin(), text.end());
      // char may be signed, so byte e9 can arrive as -23; the cast brings it back to 233.
      for (long& c : cps) c = static_cast<unsigned char>(c);
      return cps;
    }
    cps.push_back(cp);
  }
  return cps;
}

// Latin-1 letters with their base letter and combining accent.
struct Composed {
  long letter, base, accent;
};
constexpr Composed kComposed[] = {
    {0xc0, 'A', 0x300}, {0xc1, 'A', 0x301}, {0xc2, 'A', 0x302}, {0xc3, 'A', 0x303},
    {0xc4, 'A', 0x308}, {0xc5, 'A', 0x30a}, {0xc7, 'C', 0x327}, {0xc8, 'E', 0x300},
    {0xc9, 'E', 0x301}, {0xca, 'E', 0x302}, {0xcb, 'E', 0x308}, {0xcc, 'I', 0x300},
    {0xcd, 'I', 0x301}, {0xce, 'I', 0x302}, {0xcf, 'I', 0x308}, {0xd1, 'N', 0x303},
    {0xd2, 'O', 0x300}, {0xd3, 'O', 0x301}, {0xd4, 'O', 0x302}, {0xd5, 'O', 0x303},
    {0xd6, 'O', 0x308}, {0xd9, 'U', 0x300}, {0xda, 'U', 0x301}, {0xdb, 'U', 0x302},
    {0xdc, 'U', 0x308}, {0xdd, 'Y', 0x301}, {0xe0, 'a', 0x300}, {0xe1, 'a', 0x301},
    {0xe2, 'a', 0x302}, {0xe3, 'a', 0x303}, {0xe4, 'a', 0x308}, {0xe5, 'a', 0x30a},
    {0xe7, 'c', 0x327}, {0xe8, 'e', 0x300}, {0xe9, 'e', 0x301}, {0xea, 'e', 0x302},
    {0xeb, 'e', 0x308}, {0xec, 'i', 0x300}, {0xed, 'i', 0x301}, {0xee, 'i', 0x302},
    {0xef, 'i', 0x308}, {0xf1, 'n', 0x303}, {0xf2, 'o', 0x300}, {0xf3, 'o', 0x301},
    {0xf4, 'o', 0x302}, {0xf5, 'o', 0x303}, {0xf6, 'o', 0x308}, {0xf9, 'u', 0x300},
    {0xfa, 'u', 0x301}, {0xfb, 'u', 0x302}, {0xfc, 'u', 0x308}, {0xfd, 'y', 0x301},
    {0xff, 'y', 0x308},
};

// The text of a code point after folding, appended to out.
void Fold(std::string& out, long cp) {
  switch (cp) {
    case 0x201c: case 0x201d: case 0x201e: out += '"'; return;
    case 0x2018: case 0x2019: case 0x201a: case '`': case 0xb4: out += '\''; return;
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212:
      out += '-';
      return;
    case 0x2022: case 0xb7: out += '.'; return;
    case 0x2026: out += "..."; return;
    // A soft hyphen leaves no text at all.
    case 0xad: return;
    case 0xfb00: out += "ff"; return;
    case 0xfb01: out += "fi"; return;
    case 0xfb02: out += "fl"; return;
    case 0xfb03: out += "ffi"; return;
    case 0xfb04: out += "ffl"; return;
    case 0xa0: out += ' '; return;
  }
  AppendUtf8(out, cp);
}

}  // namespace

// The order of the steps matters: accents are composed on code points, folding then turns the many
// quotes and dashes into ASCII, and only after that can doubled quotes and runs of dashes be
// recognised as bytes.
std::vector<std::string> ComparableWords(const std::string& text) {
  std::vector<long> cps = CodePoints(text);
  // Accents composed with the letter before them.
  std::vector<long> composed;
  for (long cp : cps) {
    // An e followed by 301 becomes e9. A mark that forms no listed pair stays as a code point of
    // its own.
    if (!composed.empty() && cp >= 0x300 && cp < 0x370) {
      auto c = std::find_if(std::begin(kComposed), std::end(kComposed), [&](const Composed& k) {
        return k.base == composed.back() && k.accent == cp;
      });
      if (c != std::end(kComposed)) {
        composed.back() = c->letter;
        continue;
      }
    }
    composed.push_back(cp);
  }
  std::string folded;
  for (long cp : composed) Fold(folded, cp);
  // '' as ", and runs of dashes as one.
  std::string plain;
  for (size_t i = 0; i < folded.size(); ++i) {
    // Folding turned backquotes into apostrophes as well, so a pair of either kind becomes one
    // double quote.
    if (folded[i] == '\'' && i + 1 < folded.size() && folded[i + 1] == '\'') {
      plain += '"';
      ++i;
    } else if (folded[i] != '-' || plain.empty() || plain.back() != '-') {
      plain += folded[i];
    }
  }
  std::vector<std::string> words;
  // Set when the last line with words ended in a letter and a hyphen: "exam-" then "ple" gives
  // "example", while "3-" or a lone dash does not join. Blank lines leave it as it is, so a word
  // also joins across them.
  bool join = false;
  std::istringstream lines(plain);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> tokens = Words(line);
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (join && k == 0 && isalpha(static_cast<unsigned char>(tokens[k][0])))
        words.back() = words.back().substr(0, words.back().size() - 1) + tokens[k];
      else
        words.push_back(tokens[k]);
      join = false;
    }
    if (!tokens.empty()) {
      const std::string& last = tokens.back();
      join = last.size() > 1 && last.back() == '-' &&
             isalpha(static_cast<unsigned char>(last[last.size() - 2]));
    }
  }
  return words;
}

// Missing, extra and changed words each cost 1. Expected a b c against actual a x c d is at
// distance 2, so 1 - 2/4 = 0.5. The distance cannot exceed the longer length, which keeps the
// result within 0 and 1.
double WordAccuracy(const std::vector<std::string>& expected,
                    const std::vector<std::string>& actual) {
  size_t longer = std::max(expected.size(), actual.size());
  if (longer == 0) return 1.0;
  // Levenshtein distance over words, a row at a time.
  std::vector<size_t> row(actual.size() + 1), next(actual.size() + 1);
  for (size_t j = 0; j <= actual.size(); ++j) row[j] = j;
  for (size_t i = 0; i < expected.size(); ++i) {
    next[0] = i + 1;
    for (size_t j = 0; j < actual.size(); ++j)
      next[j + 1] = std::min({row[j + 1] + 1, next[j] + 1, row[j] + (expected[i] != actual[j])});
    std::swap(row, next);
  }
  return 1.0 - static_cast<double>(row[actual.size()]) / longer;
}

namespace {

// groff's names of special characters that the test documents use.
std::string GroffGlyph(const std::string& name) {
  // Quotes, dashes and bullets map to the same ASCII that Fold produces, so both sides of a
  // comparison agree.
  static const std::pair<const char*, const char*> names[] = {
      {"hy", "-"}, {"\\-", "-"}, {"en", "-"}, {"em", "-"}, {"lq", "\""}, {"rq", "\""},
      {"oq", "'"}, {"cq", "'"}, {"aq", "'"}, {"dq", "\""}, {"bu", "."}, {"ti", "~"},
      {"ha", "^"}, {"rs", "\\"}, {"sl", "/"}, {"ba", "|"}, {"bv", "|"}, {"fi", "fi"},
      {"fl", "fl"}, {"ff", "ff"}, {"Fi", "ffi"}, {"Fl", "ffl"}, {"ga", "'"}, {"aa", "'"},
      {"co", "\xc2\xa9"}, {"rg", "\xc2\xae"}, {"de", "\xc2\xb0"}, {"mu", "\xc3\x97"},
      {"lB", "["}, {"rB", "]"}, {"lC", "{"}, {"rC", "}"}, {"at", "@"}, {"sh", "#"},
      {"Do", "$"}, {"pl", "+"}, {"eq", "="}, {"char46", "."},
  };
  for (auto& [n, text] : names)
    if (name == n) return text;
  // A u with four hex digits is a code point, so u00E9 gives é. Other unknown names give no text.
  if (name.size() == 5 && name[0] == 'u') {
    std::string s;
    AppendUtf8(s, std::strtol(name.c_str() + 1, nullptr, 16));
    return s;
  }
  return "";
}

// groff name -> width at the font's unit width, from a device font file.
std::map<std::string, long> GroffWidths(const std::string& path) {
  std::map<std::string, long> widths;
  std::istringstream in(ReadFile(path));
  bool charset = false;
  long last = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = Words(line);
    if (f.empty()) continue;
    if (f[0] == "charset" || f[0] == "kernpairs") {
      charset = f[0] == "charset";
    } else if (charset && f.size() >= 2) {
      // A quote mark in the second field makes the name an alias of the glyph before it, with the
      // same width. Otherwise atol stops at the first comma, so only the leading number of the
      // metrics is taken.
      if (f[1] != "\"") last = std::atol(f[1].c_str());
      widths[f[0]] = last;
    }
  }
  return widths;
}

}  // namespace

// Follows the output's commands while tracking position, font and size. Glyphs collect in word,
// words in line and lines in text; word breaks come from explicit w commands or are inferred from
// the size of a move.
std::string GroffText(const std::string& intermediate, const std::string& fontDir) {
  std::map<std::string, std::map<std::string, long>> fonts;  // by mounting position
  const std::map<std::string, long>* widths = nullptr;
  long size = 10000, h = 0, v = 0;
  long owed = 0;  // the advance of a glyph set by C or c, which leave it to h
  std::string text, line, word;
  // The line is not closed at n itself, because only the next glyph shows whether the baseline has
  // really changed.
  bool lineEnded = false;  // n ended an output line on baseline lineV
  long lineV = 0;
  auto wordEnd = [&] {
    if (word.empty()) return;
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  auto lineEnd = [&] {
    wordEnd();
    if (!line.empty()) text += line + "\n";
    line.clear();
  };
  // A tag and its paragraph (.TP) are two output lines on one baseline.
  auto glyph = [&](const std::string& text) {
    if (lineEnded && lineV != v) lineEnd();
    lineEnded = false;
    word += text;
  };
  // Widths scale with the size: 500 at size 10000 is 5000 units. An unknown font or glyph counts
  // as 0.
  auto width = [&](const std::string& name) {
    if (!widths) return 0L;
    auto w = widths->find(name);
    return w == widths->end() ? 0L : w->second * size / 1000;
  };
  // A move on by a fifth of an em without a word space (a table column, a
  // tab, a header) breaks a word; kerns, italic corrections and thin spaces
  // of 1/6 em do not.
  auto moveTo = [&](long to) {
    // The gap is measured from the right edge of the last glyph. At size 10000, a glyph 5000 wide
    // followed by h5000 leaves 0 and the word goes on; h8000 leaves 3000, over the limit of 2000,
    // and ends it. A jump back by more than an em ends it as well.
    long gap = to - h - owed;
    if (gap >= size / 5 || gap < -size) wordEnd();
    h = to;
    owed = 0;
  };
  std::istringstream in(intermediate);
  for (std::string s; std::getline(in, s);) {
    // Commands may follow each other without spaces, so each takes exactly its own arguments and
    // leaves i behind them.
    for (size_t i = 0; i < s.size();) {
      char c = s[i++];
      auto number = [&] {
        const char* start = s.c_str() + i;
        char* end;
        long n = std::strtol(start, &end, 10);
        i += end - start;
        return n;
      };
      auto name = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t end = s.find_first_of(" \t", i);
        std::string n = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i += n.size();
        return n;
      };
      if (c == ' ' || c == '\t') continue;
      // These commands take the rest of the line. Of them only x with a word in f matters: "x font
      // 5 TR" loads the widths of TR for position 5.
      if (c == 'x' || c == 'D' || c == '#' || c == 'm') {
        std::vector<std::string> f = Words(s.substr(i));
        if (c == 'x' && f.size() >= 3 && f[0][0] == 'f')
          fonts[f[1]] = GroffWidths(fontDir + "/" + f[2]);
        break;
      }
      switch (c) {
        case 'h': moveTo(h + number()); break;
        case 'H': moveTo(number()); break;
        case 'v':
        case 'V': {
          long to = c == 'v' ? v + number() : number();
          // Shifts of less than half an em, such as a superscript, stay within the word.
          if (std::labs(to - v) >= size / 2) wordEnd();
          v = to;
          break;
        }
        case 's': size = number(); break;
        // std::map does not move its elements, so the pointer survives later mounts. A position
        // never mounted gets an empty table.
        case 'f': widths = &fonts[std::to_string(number())]; break;
        case 'p': number(); lineEnd(); break;
        case 'w': wordEnd(); break;
        case 'n':
          number();
          number();
          wordEnd();
          lineEnded = true;
          lineV = v;
          break;
        case 'N': number(); break;
        case 't':
        case 'u': {
          long extra = c == 'u' ? number() : 0;
          for (char g : name()) {
            glyph(std::string(1, g));
            // The text commands advance h themselves, and first pay what a preceding C or c glyph
            // left owing.
            h += owed + width(std::string(1, g)) + extra;
            owed = 0;
          }
          break;
        }
        case 'C': {
          std::string n = name();
          glyph(GroffGlyph(n));
          owed = width(n);
          break;
        }
        case 'c':
          if (i < s.size()) {
            glyph(std::string(1, s[i]));
            owed = width(std::string(1, s[i++]));
          }
          break;
        default: break;
      }
    }
  }
  // No glyph follows the last line to close it, so it is flushed here.
  lineEnd();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string joined;
    for (auto& w : Words(line)) joined += (joined.empty() ? "" : " ") + w;
    if (!joined.empty()) lines.push_back(joined);
  }
  return lines;
}

// Whole lines play the part of words, so one wrong letter costs its entire line: one bad line in
// ten gives 0.9. Differences in spacing do not count, as Lines evens them out.
double LineAccuracy(const std::string& expected, const std::string& actual) {
  return WordAccuracy(Lines(expected), Lines(actual));
}
