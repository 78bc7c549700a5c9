// Documents made by other tools at test time, converted through the real
// interpreter; their words are checked against the text that the same tool
// says it set: groff's intermediate output of the same run, or the source.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/run.h"

namespace {

// Word-sequence accuracy below this is a fault of ours: the documents read
// 0.998 to 1 when every word space on the page is found. A word joined or
// split costs two words in a thousand of the manual page.
constexpr double kAccuracyFloor = 0.99;

class RealDocuments : public testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }

  // Runs a shell command line in the scratch directory; its stdout.
  std::string Shell(const std::string& line) {
    RunOptions o;
    o.cwd = dir;
    RunResult r = ::Run({"sh", "-c", line}, o);
    EXPECT_EQ(0, r.status) << line << "\n" << r.err;
    return r.out;
  }

  // groff's text of the intermediate output dir/z, with the device's fonts.
  std::string GroffTruth(const std::string& z, const std::string& device) {
    std::string fonts = Shell("for d in /usr/share/groff/current/font /usr/share/groff/*/font; do "
                              "[ -d \"$d/dev" + device + "\" ] && echo \"$d/dev" + device +
                              "\" && break; done");
    fonts.erase(fonts.find_last_not_of('\n') + 1);
    return GroffText(ReadFile(dir + "/" + z), fonts);
  }

  // Converts ps with the options in the C locale.
  RunResult Convert(const std::string& ps, std::vector<std::string> options = {}) {
    options.insert(options.begin(), QUILLON);
    options.push_back(dir + "/" + ps);
    RunOptions o;
    o.env.push_back({"LC_ALL", "C"});
    return ::Run(options, o);
  }

  // The text in ISO Latin-1 and in UTF-8 reads as accurately; the UTF-8
  // text has the same words and is valid, as iconv judges it.
  void ExpectWords(const std::string& what, const std::string& expected, const std::string& ps) {
    std::vector<std::string> words = ComparableWords(expected);
    RunResult r = Convert(ps);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    double accuracy = WordAccuracy(words, ComparableWords(r.out));
    std::printf("%s: word accuracy %.4f of %zu words\n", what.c_str(), accuracy, words.size());
    EXPECT_GE(accuracy, kAccuracyFloor) << what;
    RunResult u = Convert(ps, {"-utf8"});
    EXPECT_EQ(0, u.status) << u.err;
    EXPECT_GE(WordAccuracy(words, ComparableWords(u.out)), kAccuracyFloor) << what << " in UTF-8";
    EXPECT_EQ(Words(r.out).size(), Words(u.out).size()) << what;
    WriteFile(dir + "/utf8.txt", u.out);
    Shell("iconv -f UTF-8 -t UTF-8 utf8.txt > /dev/null");
  }

  std::string dir;
};

const std::string kManual = std::string(DATA_DIR) + "/../../man/quillon.1";

// Justified, in three fonts: groff folds word spaces into the extra
// spacing of ashow strings, and sets italic corrections and thin spaces
// inside words.
TEST_F(RealDocuments, ManualPageThroughGroff) {
  Shell("groff -man -Z -Tps '" + kManual + "' > man.Z && grops man.Z > man.ps");
  ExpectWords("groff manual page", GroffTruth("man.Z", "ps"), "man.ps");
}

// A groff PDF turned into PostScript by poppler, which paints all its text
// with xyshow.
TEST_F(RealDocuments, ManualPageThroughPdftops) {
  Shell("groff -man -Z -Tpdf '" + kManual + "' > man.Z && gropdf man.Z > man.pdf && "
        "pdftops man.pdf back.ps");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/back.ps").find("xyshow"));
  ExpectWords("manual page through pdftops", GroffTruth("man.Z", "pdf"), "back.ps");
}

// A PDF in a CID-keyed font, as office programs, browsers and matplotlib's
// TrueType write them, reads by its glyphs' own text, with no program on
// PATH but the interpreter.
TEST_F(RealDocuments, CidKeyedPdf) {
  const std::string pdf = DATA_DIR "/pdf/cid_truetype.pdf";
  RunOptions o;
  o.env.push_back({"LC_ALL", "C"});
  RunResult r = ::Run({QUILLON, pdf}, o);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Read through its fonts\n\f\n", r.out);

  const std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0700);
  ASSERT_EQ(0, symlink("/usr/bin/gs", (bin + "/gs").c_str()));
  o.env.push_back({"PATH", bin});
  RunResult p = ::Run({QUILLON, pdf}, o);
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_EQ(r.out, p.out);
}

// An encrypted PDF opens with either of its passwords, and without the
// right one fails, saying why, while the documents after it are converted.
TEST_F(RealDocuments, EncryptedPdf) {
  const std::string ps = dir + "/plain.ps", pdf = dir + "/locked.pdf";
  WriteFile(ps, "%!PS\n/Helvetica findfont 12 scalefont setfont 72 700 moveto (sealed) show "
                "showpage\n");
  ASSERT_EQ(0, std::system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
                            "-sOwnerPassword=owner -sUserPassword=user -sOutputFile=" +
                            pdf + " " + ps)
                               .c_str()));
  const std::string says = std::string(QUILLON) + ": " + pdf + ": the PDF is encrypted: ";
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string out, err;
  } cases[] = {
      {{"-upw", "user"}, 0, "sealed\n\f\n", ""},
      {{"-opw", "owner"}, 0, "sealed\n\f\n", ""},
      {{}, 1, "", says + "it needs a password (-upw or -opw)\n"},
      {{"-upw", "owner?"}, 1, "", says + "the password given does not open it\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {QUILLON};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {pdf, ps});
    RunResult r = ::Run(args);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_EQ(c.out + "sealed\n\f\n", r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

// Paragraphs around a table in a box, whose columns are placed with no
// word space between them.
TEST_F(RealDocuments, MsDocumentWithTable) {
  std::string ms = ".TL\nA Short Report\n.AU\nA. Writer\n.NH\nResults\n.PP\n";
  for (int i = 0; i < 8; ++i)
    ms += "The figures below were measured on a quiet afternoon, and each of them is the best "
          "of three runs, so that a slow disk or a busy processor does not count against them.\n";
  ms += ".TS\ncenter box tab(;);\nl l n.\nDocument;Producer;Pages\nmanual page;groff with "
        "man;12\nshort report;groff with ms;4\nlong article;TeX with dvips;27\n.TE\n.PP\n"
        "After the table the text goes on, justified as before.\n";
  WriteFile(dir + "/report.ms", ms);
  Shell("groff -ms -t -Z -Tps report.ms > report.Z && grops report.Z > report.ps");
  ExpectWords("groff -ms with a table", GroffTruth("report.Z", "ps"), "report.ps");
}

TEST_F(RealDocuments, TextThroughEnscript) {
  std::string text;
  for (int i = 1; i <= 400; ++i)
    text += "Line " + std::to_string(i) + " of plain text, set by another tool: caf\xe9 na\xefve (" +
            std::to_string(i * 37 % 101) + ").\n";
  WriteFile(dir + "/plain.txt", text);
  Shell("enscript -q -B -X latin1 -f Courier10 -o plain.ps plain.txt");
  ExpectWords("enscript listing", text, "plain.ps");
}

// A listing keeps every line's indentation under -layout, tabs included,
// and its blank lines: the text is the source with the page's margin taken
// off. Without the option its lines are words and single spaces.
TEST_F(RealDocuments, ListingKeepsItsIndentationInLayoutMode) {
  const std::string source =
      "/* Sums its arguments. */\n"
      "#include <stdlib.h>\n"
      "\n"
      "int main(int argc, char **argv)\n"
      "{\n"
      "    long sum = 0;\n"
      "\n"
      "    for (int i = 1; i < argc; ++i) {\n"
      "        if (argv[i][0] == 0)\n"
      "\t\tcontinue;\n"
      "        sum += atol(argv[i]);   /* a column */\n"
      "    }\n"
      "    return sum > 0;\n"
      "}\n";
  WriteFile(dir + "/sum.c", source);
  Shell("enscript -q -B -o sum.ps sum.c");
  RunResult r = Convert("sum.ps", {"-layout"});
  EXPECT_EQ(0, r.status) << r.err;
  std::vector<std::string> lines;
  size_t margin = std::string::npos;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(at, end - at);
    at = end + 1;
    if (line == "\f") continue;
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) margin = std::min(margin, line.find_first_not_of(' '));
    lines.push_back(line);
  }
  std::string text;
  for (const std::string& line : lines) text += (line.empty() ? line : line.substr(margin)) + "\n";
  std::string expanded;  // the source with its tabs set every 8 columns
  for (char c : source) {
    size_t column = expanded.size() - (expanded.rfind('\n') + 1);
    if (c == '\t') expanded.append(8 - column % 8, ' ');
    else expanded += c;
  }
  EXPECT_EQ(expanded, text);
  RunResult plain = Convert("sum.ps");
  EXPECT_NE(std::string::npos, plain.out.find("\nsum += atol(argv[i]); /* a column */\n"))
      << plain.out;
}

// Greek and Cyrillic set from real text in a font of glyphs named as the
// Adobe Glyph List names them, and the same through a PDF and back by
// cairo, which names them uniXXXX.
TEST_F(RealDocuments, GreekAndCyrillicThroughPdftocairo) {
  const std::vector<std::u32string> lines = {
      U"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! \u039A\u03B1\u03BB\u03B7\u03C3\u03C0\u03AD\u03C1\u03B1 \u03C6\u03AF\u03BB\u03B5.",
      U"\u042D\u0442\u043E \u043F\u0440\u043E\u0432\u0435\u0440\u043A\u0430 \u0442\u0435\u043A\u0441\u0442\u0430: \u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6 \u0436\u0449\u044F.",
  };
  // The document finds each character's glyph name in the interpreter's
  // own glyph list, among the glyphs the font has, and sets each line in a
  // font whose encoding holds the line's characters from code 33 up.
  std::string ps =
      "%!PS\n/F /Helvetica findfont def /names 5000 dict def F /CharStrings get /cs exch def\n"
      "AdobeGlyphList { 1 index cs exch known { names exch 2 index put } if pop } forall\n"
      "/font { F dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
      "  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for\n"
      "  Encoding 32 /space put 33 exch { names exch get Encoding 2 index 3 -1 roll put 1 add } forall pop\n"
      "  currentdict end /L exch definefont 18 scalefont setfont } def\n";
  std::string utf8;
  int y = 700;
  for (const auto& line : lines) {
    std::u32string chars;
    std::string codes;
    for (char32_t cp : line) {
      size_t k = cp == U' ' ? std::u32string::npos : chars.find(cp);
      if (cp != U' ' && k == std::u32string::npos) k = chars.size(), chars += cp;
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", cp == U' ' ? 32u : static_cast<unsigned>(33 + k));
      codes += octal;
      // The expected text, in UTF-8.
      if (cp < 0x80) utf8 += static_cast<char>(cp);
      else utf8 += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    ps += "[";
    for (char32_t cp : chars) {
      ps += ' ';
      ps += std::to_string(static_cast<uint32_t>(cp));
    }
    ps += " ] font 72 ";
    ps += std::to_string(y);
    ps += " moveto (" + codes + ") show\n";
    utf8 += "\n";
    y -= 30;
  }
  ps += "showpage\n";
  WriteFile(dir + "/names.ps", ps);
  Shell("ps2pdf names.ps names.pdf && pdftocairo -ps names.pdf cairo.ps");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/cairo.ps").find("/uni043F"));
  for (const char* doc : {"names.ps", "cairo.ps"}) {
    RunResult u = Convert(doc, {"-utf8"});
    EXPECT_EQ(0, u.status) << u.err;
    EXPECT_EQ(Words(utf8), Words(u.out)) << doc;
    WriteFile(dir + "/utf8.txt", u.out);
    Shell("iconv -f UTF-8 -t UTF-8 utf8.txt > /dev/null");
    // In Latin-1 each of these letters is "#", and the words stay the same.
    RunResult l = Convert(doc, {"-latin1"});
    EXPECT_EQ(Words(utf8).size(), Words(l.out).size()) << doc;
    EXPECT_NE(std::string::npos, l.out.find("######, ###!")) << l.out;
  }
}

// LaTeX builds accented letters from an accent glyph and a letter in its
// 128-character (OT1) fonts, raised over capitals, and has them as glyphs
// of their own in T1 fonts; ligatures in both. Every word comes out as the
// source has it.
TEST_F(RealDocuments, LatexAccentsAndLigatures) {
  const std::string body = R"tex(\pagestyle{empty}\hyphenpenalty=10000\exhyphenpenalty=10000\raggedright
\begin{document}
J\"urgen und Ren\'ee trafen sich im B\"uro. Die auffallend effizienten
Flie\ss b\"ander. Na\"\i ve fa\c{c}ade, \v{S}koda, \L\'od\'z, \'Etude, \`A la carte,
\^{o}te, ma\~nana, office affluent ``quoted'' -- and --- dashes.
REN\'EE \"Uber \"uber G\"odel.
\end{document}
)tex";
  const std::string utf8 =
      "Jürgen und Renée trafen sich im Büro. Die auffallend effizienten Fließbänder. "
      "Naïve façade, Škoda, Łódź, Étude, À la carte, ôte, mañana, office affluent "
      "“quoted” – and — dashes. RENÉE Über über Gödel.";
  // In Latin-1, as UTF-8: the letters that Latin-1 lacks lose their accents.
  const std::string latin1 =
      "Jürgen und Renée trafen sich im Büro. Die auffallend effizienten Fließbänder. "
      "Naïve façade, Skoda, Lódz, Étude, À la carte, ôte, mañana, office affluent "
      "``quoted'' -- and --- dashes. RENÉE Über über Gödel.";
  for (const char* encoding : {"OT1", "T1"}) {
    const std::string name = std::string("paper") + encoding;
    WriteFile(dir + "/" + name + ".tex",
              std::string("\\documentclass{article}\\usepackage[") + encoding + "]{fontenc}\n" + body);
    Shell("latex -interaction=batchmode " + name + ".tex > /dev/null && dvips -q " + name +
          ".dvi -o " + name + ".ps");
    RunResult u = Convert(name + ".ps", {"-utf8"});
    EXPECT_EQ(0, u.status) << u.err;
    EXPECT_EQ(Words(utf8), Words(u.out)) << encoding;
    RunResult l = Convert(name + ".ps", {"-latin1"});
    WriteFile(dir + "/latin1.txt", l.out);
    EXPECT_EQ(Words(latin1), Words(Shell("iconv -f ISO-8859-1 -t UTF-8 latin1.txt"))) << encoding;
  }
}

}  // namespace

// A plot placed between paragraphs: its labels, painted bottom-up with the
// title last, read from the top between the paragraphs, which keep their
// lines as painted.
TEST_F(RealDocuments, FigureBetweenParagraphsReadsFromTheTop) {
  Shell("cp " DATA_DIR "/ps/plot_labels.ps plot.eps");
  WriteFile(dir + "/doc.tex", R"tex(\documentclass{article}\usepackage{graphicx}
\pagestyle{empty}\begin{document}
Before the figure comes a paragraph long enough to fill a line or two of
running text, so that the page is not a figure of its own.

\begin{center}\includegraphics[width=0.8\textwidth]{plot.eps}\end{center}

After the figure another paragraph follows, long enough to fill a line or
two of running text, and it ends the page.
\end{document}
)tex");
  Shell("latex -interaction=batchmode doc.tex > /dev/null && dvips -q doc.dvi -o doc.ps");
  RunResult r = Convert("doc.ps");
  EXPECT_EQ(0, r.status) << r.err;
  std::string labels = ReadFile(DATA_DIR "/ps/plot_labels.txt");
  labels.erase(labels.find('\f'));
  size_t at = r.out.find("paragraph long enough");
  EXPECT_NE(std::string::npos, at) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\n" + labels + "After the figure", at)) << r.out;
}
