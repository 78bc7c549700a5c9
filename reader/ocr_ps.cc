// The reader's pipeline, one way: stream parser, font tables, string
// cutter with glyph translation, word assembler, page stage, text sink. A
// malformed or cut stream is caught here, and only here.
#include "reader/ocr_ps.h"

#include "reader/composite.h"
#include "reader/cutter.h"
#include "reader/fonts.h"
#include "reader/glyph_source.h"
#include "reader/glyphs.h"
#include "reader/page.h"
#include "reader/sink.h"
#include "reader/stream.h"
#include "reader/words.h"

// Turns a report stream into page text and reports how the stream ended. The ConvertReport
// overloads differ only in where the parser reads from and how options are given; all reach
// Convert, which runs Read and maps a normal return or an exception to a ReportResult. Read builds
// the stages from the sink backwards, because each is handed the one it feeds, then lets each
// directive update the tables, pass a string on, end a page or set a flag.
void RejectReport(const char* what) { throw MalformedReport{what}; }

namespace {

// The stages after the glyphs, whichever source gives them: the word
// assembler, the page stage and the sinks it writes to. The character set
// is the sink's, and every stage before it writes in it.
struct Stages {
  Stages(std::FILE* out, const ConvertOptions& options)
      : charset(options.form == OutputForm::json ? Charset::utf8 : options.charset),
        sink(out, charset),
        boxes(out, options.form == OutputForm::json ? BoxForm::json : BoxForm::tsv, charset),
        // Boxes are of words as they read: never laid out.
        page(sink, {.layout = options.layout && options.form == OutputForm::text,
                    .firstPage = options.firstPage,
                    .lastPage = options.lastPage,
                    .boxes = options.form == OutputForm::text ? nullptr : &boxes}),
        words(page),
        glyphs(words.charset()) {}
  // Tells the result how far the pages came; true once the last page asked
  // for has ended, after which nothing more is read.
  bool Told(ReportResult& result) const {
    result.pages = page.PagesEnded();
    result.wroteText = page.WroteWords();
    result.lastPageReached = page.LastPageEnded();
    return result.lastPageReached;
  }

  const Charset charset;
  TextSink sink;
  BoxSink boxes;
  PageStage page;
  WordAssembler words;
  GlyphTranslator glyphs;
};

// Reads the stream to its end, or to the end of the last page asked for,
// and tells the result how far it came.
void Read(StreamParser& parser, std::FILE* out, const ConvertOptions& options,
          ReportResult& result) {
  Stages stages(out, options);
  FontTables fonts;
  StringCutter cutter(stages.glyphs, stages.words);
  CompositeText composite(stages.glyphs, stages.words);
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
          entries[i] = stages.glyphs.Register(u.entries[i].characters.data(), u.entries[i].count);
        fonts.Add(u, entries);
        break;
      }
      case Directive::font: fonts.Add(parser.font()); break;
      case Directive::reach: fonts.Add(parser.reach()); break;
      case Directive::string: cutter.Add(font(parser.string().font), parser.string()); break;
      case Directive::placed: cutter.Add(font(parser.placed().font), parser.placed()); break;
      case Directive::table: composite.Add(parser.table()); break;
      case Directive::fontTables: composite.Add(parser.fontTables()); break;
      case Directive::composite:
        composite.Add(font(parser.composite().font), parser.composite());
        break;
      case Directive::page:
        if (parser.pageSize()) stages.words.PageSize(*parser.pageSize());
        stages.words.EndPage();
        if (stages.Told(result)) return;
        break;
      case Directive::unread: result.unreadText = true; break;
      case Directive::end:
        stages.words.EndText();
        stages.Told(result);
        return;
    }
  }
}

// The same for a source that gives glyphs with their text.
template <typename Source>
void ReadGlyphs(Source& in, std::FILE* out, const ConvertOptions& options,
                ReportResult& result) {
  Stages stages(out, options);
  GlyphSource source(stages.glyphs, stages.words, [&] { return !stages.Told(result); });
  source.Read(in);
  stages.Told(result);
}

// Runs read(result), and tells how the stream ended.
template <typename Reading>
ReportResult Caught(Reading read) {
  ReportResult result{.end = StreamEnd::complete, .message = {}};
  try {
    read(result);
  } catch (const Truncated&) {
    result.end = StreamEnd::truncated;
  } catch (const MalformedReport& m) {
    result.end = StreamEnd::malformed;
    result.message = std::string("malformed report from the interpreter: ") + m.what;
  }
  return result;
}

ReportResult Convert(StreamParser& parser, std::FILE* out, const ConvertOptions& options) {
  return Caught([&](ReportResult& result) { Read(parser, out, options, result); });
}

}  // namespace

ReportResult ConvertGlyphs(int in, std::FILE* out, const ConvertOptions& options) {
  return Caught([&](ReportResult& result) { ReadGlyphs(in, out, options, result); });
}

ReportResult ConvertGlyphs(std::string_view stream, std::FILE* out,
                           const ConvertOptions& options) {
  return Caught([&](ReportResult& result) { ReadGlyphs(stream, out, options, result); });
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
  return ConvertReport(in, out, ConvertOptions{.charset = charset});
}

ReportResult ConvertReport(std::string_view stream, std::FILE* out, Charset charset) {
  return ConvertReport(stream, out, ConvertOptions{.charset = charset});
}
