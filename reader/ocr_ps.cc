// The reader's pipeline, one way: stream parser, font tables, string
// cutter with glyph translation, word assembler, page stage, text sink. A
// malformed or cut stream is caught here, and only here.
#include "reader/ocr_ps.h"

#include "reader/cutter.h"
#include "reader/fonts.h"
#include "reader/glyph_source.h"
#include "reader/glyphs.h"
#include "reader/page.h"
#include "reader/sink.h"
#include "reader/stream.h"
#include "reader/words.h"

void RejectReport(const char* what) { throw MalformedReport{what}; }

namespace {

void Read(StreamParser& parser, std::FILE* out, const ConvertOptions& options, bool& unread) {
  Charset charset = options.charset;
  FontTables fonts;
  GlyphTranslator glyphs(charset);
  TextSink sink(out, charset == Charset::utf8);
  PageStage page(sink, options.layout, charset);
  WordAssembler words(charset, page);
  StringCutter cutter(glyphs, words);
  const auto font = [&](int32_t n) -> const Font& {
    const Font* f = fonts.FindFont(n);
    if (!f) RejectReport("undefined font number");
    return *f;
  };
  for (;;) {
    switch (parser.Next()) {
      case Directive::metrics: fonts.Add(parser.metrics()); break;
      case Directive::encoding: fonts.Add(parser.encoding()); break;
      case Directive::unicodes: {
        const UnicodeDirective& u = parser.unicodes();
        int32_t entries[256];
        for (int32_t i = 0; i < u.count; ++i)
          entries[i] = glyphs.Register(u.entries[i].characters.data(), u.entries[i].count);
        fonts.Add(u, entries);
        break;
      }
      case Directive::font: fonts.Add(parser.font()); break;
      case Directive::string: cutter.Add(font(parser.string().font), parser.string()); break;
      case Directive::placed: cutter.Add(font(parser.placed().font), parser.placed()); break;
      case Directive::page: words.EndPage(); break;
      case Directive::unread: unread = true; break;
      case Directive::end: words.EndText(); return;
    }
  }
}

// The stages after the glyphs, for a source that gives them with their text.
template <typename Source>
void ReadGlyphs(Source& in, std::FILE* out, const ConvertOptions& options) {
  GlyphTranslator glyphs(options.charset);
  TextSink sink(out, options.charset == Charset::utf8);
  PageStage page(sink, options.layout, options.charset);
  WordAssembler words(options.charset, page);
  GlyphSource source(glyphs, words);
  source.Read(in);
}

template <typename Reading>
ReportResult Caught(Reading read) {
  bool unread = false;
  try {
    read(unread);
  } catch (const Truncated&) {
    return {StreamEnd::truncated, "", unread};
  } catch (const MalformedReport& m) {
    return {StreamEnd::malformed, std::string("malformed report from the interpreter: ") + m.what,
            unread};
  }
  return {StreamEnd::complete, "", unread};
}

ReportResult Convert(StreamParser& parser, std::FILE* out, const ConvertOptions& options) {
  return Caught([&](bool& unread) { Read(parser, out, options, unread); });
}

}  // namespace

ReportResult ConvertGlyphs(int in, std::FILE* out, const ConvertOptions& options) {
  return Caught([&](bool&) { ReadGlyphs(in, out, options); });
}

ReportResult ConvertGlyphs(std::string_view stream, std::FILE* out,
                           const ConvertOptions& options) {
  return Caught([&](bool&) { ReadGlyphs(stream, out, options); });
}

ReportResult ConvertReport(int in, std::FILE* out, const ConvertOptions& options) {
  StreamParser parser(in);
  return Convert(parser, out, options);
}

ReportResult ConvertReport(std::string_view stream, std::FILE* out,
                           const ConvertOptions& options) {
  StreamParser parser(stream);
  return Convert(parser, out, options);
}

ReportResult ConvertReport(int in, std::FILE* out, Charset charset) {
  return ConvertReport(in, out, ConvertOptions{charset, false});
}

ReportResult ConvertReport(std::string_view stream, std::FILE* out, Charset charset) {
  return ConvertReport(stream, out, ConvertOptions{charset, false});
}
