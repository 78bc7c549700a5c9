// The font tables and the facts worked out from them.
#include "reader/fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr size_t kInitialCapacity = 100;
// No stream numbers its fonts this far (a number is given once a job, and
// a font once a transformation); past it a table would take more memory
// than it is worth.
constexpr int32_t kLargestNumber = 1 << 22;
// A font box mapped to the page that is less high than this many device
// units is rebuilt from the font's widest character.
constexpr double kMinFontHeight = 1.1;
// Rebuilt boxes reach this far below and above the baseline, as fractions
// of the widest character.
constexpr double kRebuiltBottom = -0.3;
constexpr double kRebuiltTop = 0.9;
// The em of a font is a thousand character units, except in bitmap fonts,
// whose units are pixels: a box less than 1/kBoxesPerPixelEm of the em
// high marks one, and its em is taken from the box, which in TeX's fonts
// reaches kBoxPerEm of the em from the lowest descender to the highest
// accent.
constexpr double kBoxesPerPixelEm = 2;
constexpr double kBoxPerEm = 1.2;
// A font's units per em outside these bounds are no measure (a matrix
// that scales to nothing): such a font is taken to have 1000.
constexpr double kFewestUnitsPerEm = 0.01;
constexpr double kMostUnitsPerEm = 1e6;
// A font box more than this many ems high is in other units than the
// glyphs (TrueType's 2048 per em in a Type 42 font of one unit per em):
// it is rebuilt from the advances.
constexpr double kTallestBoxEms = 4;
// Glyphs that hang further below the baseline than this many ems, as the
// tall delimiters and big operators of a math extension font do, are
// raised over it by the typesetter: a box sizes lines no deeper.
constexpr double kDeepestBoxEms = 1.5;

constexpr int32_t kUnknownGlyph = contract::kUnknownGlyph;

// Slot n of the table, made to exist and filled; the capacity doubles past n.
template <typename Record>
Record& Slot(std::vector<std::unique_ptr<Record>>& table, int32_t n) {
  if (n > kLargestNumber) RejectReport("number too large");
  if (static_cast<size_t>(n) >= table.size()) table.resize(2 * static_cast<size_t>(n));
  auto& slot = table[n];
  if (!slot) slot = std::make_unique<Record>();
  return *slot;
}

template <typename Record>
Record* Filled(const std::vector<std::unique_ptr<Record>>& table, int32_t n) {
  return n >= 0 && static_cast<size_t>(n) < table.size() ? table[n].get() : nullptr;
}

// An encoding that names none of the letters (its glyph names mean nothing
// to us) is taken as Latin-1 itself for its unknown names.
void ReadAsLatin1(std::array<int32_t, 256>& v) {
  bool noLetters = std::all_of(v.begin() + 'a', v.begin() + 'z' + 1,
                               [](int32_t g) { return g == kUnknownGlyph; });
  if (noLetters)
    for (int c = 0; c < 256; ++c)
      if (v[c] == kUnknownGlyph) v[c] = kRawCodeFirst + c;
}

double WidestAdvance(const MetricsDirective& m) {
  double widest = 0;
  for (const Pair& w : m.widths) widest = std::max(widest, w.x);
  return widest;
}

Pair Scaled(Pair v, double factor) { return {v.x * factor / 1000, v.y * factor / 1000}; }

// How high the font's box stands across its own baseline. Level text
// keeps the page's y, from the top down to the bottom; text that runs any
// other way, whose box the page's y finds empty or upside down, is
// measured across its baseline, whichever side is up.
double BoxHeight(const Font& f) {
  double dx = f.descent.x - f.ascent.x, dy = f.descent.y - f.ascent.y;
  double em = std::sqrt(f.xUnit.x * f.xUnit.x + f.xUnit.y * f.xUnit.y);
  if (Level(f.xUnit) || em == 0 || !std::isfinite(em)) return dy;
  return std::abs(f.xUnit.x * dy - f.xUnit.y * dx) / em;
}

// The font's box from its widest advance, for a box that cannot size lines.
void RebuildBox(Font& f, const MetricsDirective& m) {
  double widest = WidestAdvance(m);
  f.descent = Scaled(f.yUnit, kRebuiltBottom * widest);
  f.ascent = Scaled(f.yUnit, kRebuiltTop * widest);
}

// The box that a word's glyphs reach: its letters' reach where QG gave
// one, else the font's box.
void SetTextBox(Font& f, const MetricsDirective& m) {
  if (m.reachUp > 0 && m.reachDown < 0 && m.reachUp - m.reachDown <= m.bbox[3] - m.bbox[1]) {
    f.textDescent = Scaled(f.yUnit, m.reachDown);
    f.textAscent = Scaled(f.yUnit, m.reachUp);
  } else {
    f.textDescent = f.descent;
    f.textAscent = f.ascent;
  }
}

}  // namespace

void Encoding::Assign(const std::array<int32_t, 256>& g) {
  glyphs = g;
  ReadAsLatin1(glyphs);
  for (size_t c = 0; c < 256; ++c) plain[c] = PlainAscii(glyphs[c]) ? static_cast<char>(glyphs[c]) : 0;
  trueType = std::any_of(glyphs.begin(), glyphs.end(), [](int32_t i) {
    return i >= contract::kTtLowerFirst && i < contract::kOldDviFirst;
  });
}

FontTables::FontTables()
    : metrics_(kInitialCapacity), encodings_(kInitialCapacity), fonts_(kInitialCapacity) {}

void FontTables::Add(const MetricsDirective& d) {
  MetricsDirective& m = Slot(metrics_, d.number);
  m = d;
  if (m.bbox == std::array<double, 4>{}) {
    double right = WidestAdvance(m);
    m.bbox = {0, kRebuiltBottom * right, right, kRebuiltTop * right};
  }
}

void FontTables::Add(const EncodingDirective& d) { Slot(encodings_, d.number).Assign(d.glyphs); }

void FontTables::Add(const UnicodeDirective& u, const int32_t* glyphs) {
  Encoding* e = Filled(encodings_, u.encoding);
  if (!e) RejectReport("undefined encoding number");
  std::array<int32_t, 256> g = e->glyphs;
  for (int32_t i = 0; i < u.count; ++i) g[u.entries[i].code] = glyphs[i];
  // Names that say what the letters are: the codes are no longer Latin-1.
  for (int32_t& entry : g)
    if (entry >= kRawCodeFirst && entry < kRawCodeFirst + 256) entry = kUnknownGlyph;
  e->Assign(g);
}

void FontTables::Add(const FontDirective& d) {
  Font& f = Slot(fonts_, d.number);
  f.xUnit = d.xUnit;
  f.yUnit = d.yUnit;
  // Shown as printable ASCII, as a PDF's fonts are.
  f.fontName = d.name;
  for (char& c : f.fontName)
    if (c <= ' ' || c >= 0x7f) c = '_';
  f.name = f.fontName;
  f.notation = NotationFont(f.name);
  f.encoding = Filled(encodings_, d.encoding);
  if (!f.encoding) RejectReport("undefined encoding number");
  const MetricsDirective* m = Filled(metrics_, d.metrics);
  if (!m) RejectReport("undefined metric number");
  double unitsPerEm = d.unitsPerEm;
  if (!(unitsPerEm >= kFewestUnitsPerEm && unitsPerEm <= kMostUnitsPerEm)) unitsPerEm = 1000;
  f.descent = Scaled(f.yUnit, m->bbox[1]);
  f.ascent = Scaled(f.yUnit, m->bbox[3]);
  if (BoxHeight(f) < kMinFontHeight) RebuildBox(f, *m);
  for (size_t c = 0; c < 256; ++c) {
    const Pair& w = m->widths[c];
    f.advance[c] = {(w.x * f.xUnit.x + w.y * f.yUnit.x) / 1000,
                    (w.x * f.xUnit.y + w.y * f.yUnit.y) / 1000};
  }
  // What a word space is in this font, for joining: its space character's
  // advance on the page, and its em.
  f.spaceCode = d.spaceCode;
  f.wordSpace = 0;
  if (d.spaceCode < contract::kNoSpaceCode)
    f.wordSpace = std::hypot(f.advance[d.spaceCode].x, f.advance[d.spaceCode].y);
  // A font of other units than a thousand per em (Type 42, Type 3 in any
  // scale, TeX's bitmap fonts in pixels) reads as the same page would in
  // Type 1.
  f.em = std::hypot(f.yUnit.x, f.yUnit.y) * unitsPerEm / 1000;
  double height = std::hypot(f.ascent.x - f.descent.x, f.ascent.y - f.descent.y);
  double boxUnits = m->bbox[3] - m->bbox[1];
  const bool tallBox = boxUnits > kTallestBoxEms * unitsPerEm;
  const double widest = tallBox ? WidestAdvance(*m) : 0;
  // The box gives the em of a bitmap font whose matrix says nothing of its
  // size, its units pixels under a matrix of a thousand, and of a font whose
  // box, too tall for its matrix, is as tall as a few of its advances: its
  // units are theirs, and the matrix holds a size besides (a Type 3 font
  // that pdfwrite made at its size, shown at 1).
  if (height * kBoxesPerPixelEm < f.em ||
      (widest > 0 && boxUnits <= kTallestBoxEms * widest)) {
    f.em = height / kBoxPerEm;
    SetTextBox(f, *m);
    return;
  }
  // A box far taller than the advances is in other units (TrueType's 2048
  // in a Type 42 font of one unit per em): it is made again from them.
  if (tallBox) RebuildBox(f, *m);
  else if (m->bbox[1] < -kDeepestBoxEms * unitsPerEm)
    f.descent = Scaled(f.yUnit, -kDeepestBoxEms * unitsPerEm);
  SetTextBox(f, *m);
}

void FontTables::Add(const ReachDirective& r) {
  MetricsDirective* m = Filled(metrics_, r.metrics);
  if (!m) RejectReport("undefined metric number");
  m->reachUp = r.up;
  m->reachDown = r.down;
}

const Font* FontTables::FindFont(int32_t n) const { return Filled(fonts_, n); }

bool NotationFont(std::string_view name) {
  static constexpr std::string_view kNames[] = {"emmentaler", "feta",     "parmesan",
                                                "bravura",    "leland",   "petaluma",
                                                "gonville",   "sebastian"};
  std::string lower(name.substr(0, 64));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}
