// quillon-pdf: reads a PDF with the PDF library's own interpreter and
// writes every glyph it paints, with its text and its place on the page,
// as the glyph stream that quillon's reader takes (its format is set out
// in reader/glyph_source.h).
// It runs as quillon's child, as the PostScript interpreter does: the
// document is untrusted, and nothing of it reaches the converter but this
// stream.
//
// Copyright the quillon developers. This program links the PDF library,
// which is under the GNU Affero General Public License version 3 or later,
// and is under that licence too: see LICENSE beside this file.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Exit statuses that quillon tells apart.
constexpr int kCannotRead = 1;     // not a PDF it can read, or damaged past repair
constexpr int kUsage = 2;
constexpr int kNeedsPassword = 3;  // encrypted, and no password given opens it
constexpr int kPagesLost = 4;      // some page could not be read; the rest was written
constexpr int kOutOfMemory = 5;    // it ran out of memory: said by the status alone

// The replacement character, for a glyph the library knows no text of.
constexpr int kUnknown = 0xFFFD;

// What the library keeps of fonts and pictures between pages.
constexpr size_t kStoreBytes = 64 << 20;

// Places are written in hundredths of a device unit, matrices and
// advances in ten-thousandths, as integers.
constexpr double kPlaceScale = 100;
constexpr double kFineScale = 10000;
// No coordinate is written further from 0 than this, in hundredths.
constexpr double kClamp = 1e15;

// The stream, written through one large buffer.
class Out {
 public:
  Out() : buffer_(1 << 16) {}
  ~Out() { Flush(); }
  void Put(char c) {
    if (at_ == buffer_.size()) Flush();
    buffer_[at_++] = c;
  }
  void Text(const char* s) {
    while (*s) Put(*s++);
  }
  void Int(long long v) {
    char digits[24];
    int n = 0;
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                 : static_cast<unsigned long long>(v);
    do digits[n++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    Put(' ');
    if (v < 0) Put('-');
    while (n) Put(digits[--n]);
  }
  void Scaled(double v, double scale) {
    double s = std::nearbyint(v * scale);
    if (!(s == s)) s = 0;  // NaN
    Int(static_cast<long long>(std::fmax(-kClamp, std::fmin(kClamp, s))));
  }
  void Flush() {
    for (size_t done = 0; done < at_;) {
      ssize_t n = write(STDOUT_FILENO, buffer_.data() + done, at_ - done);
      if (n <= 0) std::_Exit(kCannotRead);  // the reader went away
      done += static_cast<size_t>(n);
    }
    at_ = 0;
  }

 private:
  std::vector<char> buffer_;
  size_t at_ = 0;
};

// A font's name as one word: printable ASCII, no blanks.
std::string Word(const char* name) {
  std::string w;
  for (const char* p = name; p && *p && w.size() < 64; ++p)
    w += (*p > ' ' && *p < 0x7f) ? *p : '_';
  return w.empty() ? "-" : w;
}

// The characters that a glyph's name gives by the glyph list's rules: the
// name up to a dot (a.sups, zero.oldstyle), each part between underscores
// one character (f_f_i). None for a name of digits alone, which is a glyph
// number, not a name.
std::vector<int> CharactersOfName(const char* name) {
  std::vector<int> characters;
  std::string base(name, std::strcspn(name, "."));
  if (base.empty() || base.find_first_not_of("0123456789") == std::string::npos) return characters;
  for (size_t at = 0; at <= base.size();) {
    size_t end = std::min(base.find('_', at), base.size());
    int c = fz_unicode_from_glyph_name(base.substr(at, end - at).c_str());
    if (c <= 0 || c == kUnknown) return {};
    characters.push_back(c);
    at = end + 1;
  }
  return characters;
}

struct FontState {
  int number;
  // Glyphs the document gives no text for, by id: the characters of their
  // names, found once.
  std::unordered_map<int, std::vector<int>> named;
  std::vector<bool> measured;  // by glyph id: its advance went out
  std::vector<bool> measuredVertical;
};

struct TextDevice {
  fz_device base;
  Out* out;
  std::unordered_map<fz_font*, FontState>* fonts;
  // What the last span went out as: a span like it writes no S line.
  int spanFont = -1;
  long long spanMatrix[4] = {};
  int spanMode = -1;
  // Text that is filled and then used as a clip comes once.
  const fz_text* lastText = nullptr;
  fz_matrix lastCtm = {};
  int lastLength = 0;
  fz_text_item lastFirst = {};
};

FontState& FontOf(fz_context* ctx, TextDevice& dev, fz_font* font) {
  auto found = dev.fonts->find(font);
  if (found != dev.fonts->end()) return found->second;
  fz_keep_font(ctx, font);  // its address names it for the whole document
  FontState& state = (*dev.fonts)[font];
  state.number = static_cast<int>(dev.fonts->size()) - 1;
  // F number space-advance ascent descent box-bottom box-top type3 name
  Out& out = *dev.out;
  int space = fz_encode_character(ctx, font, ' ');
  double spaceAdvance = space > 0 ? fz_advance_glyph(ctx, font, space, 0) : 0;
  fz_rect box = fz_font_bbox(ctx, font);
  out.Put('F');
  out.Int(state.number);
  out.Scaled(spaceAdvance, kFineScale);
  out.Scaled(fz_font_ascender(ctx, font), kFineScale);
  out.Scaled(fz_font_descender(ctx, font), kFineScale);
  out.Scaled(fz_is_infinite_rect(box) || fz_is_empty_rect(box) ? 0 : box.y0, kFineScale);
  out.Scaled(fz_is_infinite_rect(box) || fz_is_empty_rect(box) ? 0 : box.y1, kFineScale);
  out.Int(fz_font_t3_procs(ctx, font) ? 1 : 0);
  out.Put(' ');
  out.Text(Word(fz_font_name(ctx, font)).c_str());
  out.Put('\n');
  // A ascender descender: how far its letters reach up and down, in ems,
  // for the boxes of words; MuPDF's ascender is often the font's whole box.
  if (!fz_font_t3_procs(ctx, font)) {
    double up = 0, down = 0;
    for (const char* p = "bdfhklt"; *p; ++p)
      if (int gid = fz_encode_character(ctx, font, *p); gid > 0)
        up = std::max(up, static_cast<double>(fz_bound_glyph(ctx, font, gid, fz_identity).y1));
    for (const char* p = "gjpqy"; *p; ++p)
      if (int gid = fz_encode_character(ctx, font, *p); gid > 0)
        down = std::min(down, static_cast<double>(fz_bound_glyph(ctx, font, gid, fz_identity).y0));
    if (up > 0 && down < 0) {
      out.Put('A');
      out.Int(state.number);
      out.Scaled(up, kFineScale);
      out.Scaled(down, kFineScale);
      out.Put('\n');
    }
  }
  return state;
}

void Measure(fz_context* ctx, TextDevice& dev, fz_font* font, FontState& state, int gid,
             int wmode) {
  std::vector<bool>& known = wmode ? state.measuredVertical : state.measured;
  if (gid < 0 || gid > (1 << 20)) return;
  if (static_cast<size_t>(gid) >= known.size()) known.resize(static_cast<size_t>(gid) + 256);
  if (known[static_cast<size_t>(gid)]) return;
  known[static_cast<size_t>(gid)] = true;
  // W glyph advance, in ems
  Out& out = *dev.out;
  out.Put('W');
  out.Int(gid);
  out.Scaled(fz_advance_glyph(ctx, font, gid, wmode), kFineScale);
  out.Put('\n');
}

// Whether the text is the one painted just before, filled and now stroked
// or used as a clip too: the same object under the same matrix, holding
// the same first glyph (an object may be made again where one was freed).
bool PaintedJustBefore(const TextDevice& dev, const fz_text* text, fz_matrix ctm) {
  if (text != dev.lastText || std::memcmp(&ctm, &dev.lastCtm, sizeof ctm) != 0) return false;
  const fz_text_span* span = text->head;
  if (!span || span->len == 0) return true;
  const fz_text_item& item = span->items[0];
  return span->len == dev.lastLength && item.gid == dev.lastFirst.gid &&
         item.x == dev.lastFirst.x && item.y == dev.lastFirst.y;
}

// Again says whether the text may be the last one painted once more.
void Report(fz_context* ctx, fz_device* base, const fz_text* text, fz_matrix ctm, bool again) {
  TextDevice& dev = *reinterpret_cast<TextDevice*>(base);
  if (again && PaintedJustBefore(dev, text, ctm)) return;
  dev.lastText = text;
  dev.lastCtm = ctm;
  if (text->head && text->head->len > 0) {
    dev.lastLength = text->head->len;
    dev.lastFirst = text->head->items[0];
  }
  Out& out = *dev.out;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    FontState& font = FontOf(ctx, dev, span->font);
    // The glyphs' matrix on the device, without their origins.
    fz_matrix m = fz_concat(fz_make_matrix(span->trm.a, span->trm.b, span->trm.c, span->trm.d, 0, 0),
                            fz_make_matrix(ctm.a, ctm.b, ctm.c, ctm.d, 0, 0));
    long long matrix[4];
    const float parts[4] = {m.a, m.b, m.c, m.d};
    for (int i = 0; i < 4; ++i) {
      double s = std::nearbyint(parts[i] * kFineScale);
      matrix[i] = s == s ? static_cast<long long>(std::fmax(-kClamp, std::fmin(kClamp, s))) : 0;
    }
    int wmode = span->wmode;
    if (font.number != dev.spanFont || wmode != dev.spanMode ||
        std::memcmp(matrix, dev.spanMatrix, sizeof matrix) != 0) {
      // S font a b c d vertical
      out.Put('S');
      out.Int(font.number);
      for (long long v : matrix) out.Int(v);
      out.Int(wmode);
      out.Put('\n');
      dev.spanFont = font.number;
      dev.spanMode = wmode;
      std::memcpy(dev.spanMatrix, matrix, sizeof matrix);
    }
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) {
        // One more character of the glyph before.
        if (item.ucs >= 0) {
          out.Put('C');
          out.Int(item.ucs);
          out.Put('\n');
        }
        continue;
      }
      Measure(ctx, dev, span->font, font, item.gid, wmode);
      fz_point p = fz_transform_point_xy(item.x, item.y, ctm);
      // Without text from the document, the glyph's name may say it.
      const std::vector<int>* named = nullptr;
      if (item.ucs == kUnknown) {
        auto found = font.named.find(item.gid);
        if (found == font.named.end()) {
          char name[64] = "";
          fz_get_glyph_name(ctx, span->font, item.gid, name, sizeof name);
          found = font.named.emplace(item.gid, CharactersOfName(name)).first;
        }
        if (!found->second.empty()) named = &found->second;
      }
      // G x y glyph character
      out.Put('G');
      out.Scaled(p.x, kPlaceScale);
      out.Scaled(p.y, kPlaceScale);
      out.Int(item.gid);
      out.Int(named ? named->front() : item.ucs);
      out.Put('\n');
      for (size_t k = 1; named && k < named->size(); ++k) {
        out.Put('C');
        out.Int((*named)[k]);
        out.Put('\n');
      }
    }
  }
}

void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
              const float*, float, fz_color_params) {
  Report(ctx, dev, text, ctm, false);
}
void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  Report(ctx, dev, text, ctm, true);
}
void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  Report(ctx, dev, text, ctm, true);
}
void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                    fz_matrix ctm, fz_rect) {
  Report(ctx, dev, text, ctm, true);
}
// Invisible text, as a scan's recognised text layer is, is text too.
void IgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  Report(ctx, dev, text, ctm, false);
}

// The library's warnings are about the file's repair, not its text.
void Quiet(void*, const char*) {}

int Usage() {
  std::fputs("usage: quillon-pdf [-f FIRST] [-l LAST] [-p PASSWORD-FD] FILE\n", stderr);
  return kUsage;
}

// The password given on a descriptor, so that it shows in no process list.
std::string ReadPassword(int fd) {
  std::string password;
  char buffer[256];
  ssize_t n;
  while (password.size() < 4096 && (n = read(fd, buffer, sizeof buffer)) > 0)
    password.append(buffer, static_cast<size_t>(n));
  close(fd);
  return password;
}

bool Number(const char* text, long* value) {
  char* end;
  errno = 0;
  *value = std::strtol(text, &end, 10);
  return *text && !*end && errno == 0 && *value >= 0;
}

bool memoryRanOut = false;

// Says what failed, unless memory ran out, which the exit status says.
void Caught(fz_context* ctx, const char* what, int page = 0) {
  if (fz_caught(ctx) == FZ_ERROR_MEMORY) {
    memoryRanOut = true;
    return;
  }
  if (page) std::fprintf(stderr, "%s %d: %s\n", what, page, fz_caught_message(ctx));
  else std::fprintf(stderr, "%s: %s\n", what, fz_caught_message(ctx));
}

// The document, or nullptr with the library's reason said.
fz_document* OpenDocument(fz_context* ctx, const char* file) {
  fz_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    // PDF alone: no other format's reader is reached by a file posing as one.
    doc = &pdf_open_document(ctx, file)->super;
  }
  fz_catch(ctx) {
    Caught(ctx, "cannot read the PDF");
    return nullptr;
  }
  return doc;
}

int CountPages(fz_context* ctx, fz_document* doc) {
  int pages = -1;
  fz_var(pages);
  fz_try(ctx) pages = fz_count_pages(ctx, doc);
  fz_catch(ctx) Caught(ctx, "cannot read the PDF");
  return pages;
}

// Writes page i's glyphs; false, with the reason said, when it could not
// be read to its end.
bool RunPage(fz_context* ctx, fz_document* doc, int i, Out& out,
             std::unordered_map<fz_font*, FontState>& fonts) {
  fz_page* page = nullptr;
  fz_device* device = nullptr;
  bool read = true;
  fz_var(page);
  fz_var(device);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, i);
    fz_rect bounds = fz_bound_page(ctx, page);
    // P width height
    out.Put('P');
    out.Scaled(bounds.x1 - bounds.x0, kPlaceScale);
    out.Scaled(bounds.y1 - bounds.y0, kPlaceScale);
    out.Put('\n');
    TextDevice* dev = fz_new_derived_device(ctx, TextDevice);
    device = &dev->base;
    dev->out = &out;
    dev->fonts = &fonts;
    dev->base.fill_text = FillText;
    dev->base.stroke_text = StrokeText;
    dev->base.clip_text = ClipText;
    dev->base.clip_stroke_text = ClipStrokeText;
    dev->base.ignore_text = IgnoreText;
    // The page's own top left corner is the origin, y down, in points.
    fz_run_page(ctx, page, device, fz_translate(-bounds.x0, -bounds.y0), nullptr);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    Caught(ctx, "cannot read page", i + 1);
    read = false;
  }
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  long first = 1, last = 0, passwordFd = -1;
  int opt;
  while ((opt = getopt(argc, argv, "f:l:p:")) != -1) {
    long* target = opt == 'f' ? &first : opt == 'l' ? &last : opt == 'p' ? &passwordFd : nullptr;
    if (!target || !Number(optarg, target)) return Usage();
  }
  if (optind + 1 != argc) return Usage();
  const char* file = argv[optind];
  std::vector<std::string> passwords;
  if (passwordFd >= 0) {
    // Each password on a line of its own: the user's, then the owner's.
    std::string all = ReadPassword(static_cast<int>(passwordFd));
    for (size_t at = 0; at <= all.size();) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      passwords.push_back(all.substr(at, end - at));
      at = end + 1;
    }
  }

  fz_context* ctx = fz_new_context(nullptr, nullptr, kStoreBytes);
  if (!ctx) {
    std::fputs("cannot start the PDF library\n", stderr);
    return kCannotRead;
  }
  fz_set_warning_callback(ctx, Quiet, nullptr);
  fz_set_error_callback(ctx, Quiet, nullptr);

  Out out;
  std::unordered_map<fz_font*, FontState> fonts;
  fz_document* doc = OpenDocument(ctx, file);
  if (!doc) {
    fz_drop_context(ctx);
    return memoryRanOut ? kOutOfMemory : kCannotRead;
  }
  if (fz_needs_password(ctx, doc)) {
    bool opened = false;
    for (const std::string& p : passwords)
      if (!opened && !p.empty()) opened = fz_authenticate_password(ctx, doc, p.c_str()) != 0;
    if (!opened) {
      fz_drop_document(ctx, doc);
      fz_drop_context(ctx);
      return kNeedsPassword;
    }
  }
  int status = 0;
  int pages = CountPages(ctx, doc);
  if (pages < 0) status = kCannotRead;
  for (int i = 0; i < pages && (last == 0 || i < last) && !memoryRanOut; ++i) {
    // Pages before the first asked for are ended without being read.
    if (i + 1 >= first && !RunPage(ctx, doc, i, out, fonts)) status = kPagesLost;
    out.Text("E\n");
  }
  out.Flush();
  if (memoryRanOut) status = kOutOfMemory;
  for (auto& [font, state] : fonts) fz_drop_font(ctx, font);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return status;
}
