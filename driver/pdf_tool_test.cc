/*
 * Tests the choice of tool on made-up pdffonts listings, and the arguments and descriptors set out
 * for a poppler program; no program is run. kHead and Font supply the table's text, and each row
 * of the first test pairs a listing with the tool that ToolForFonts must name.
 */
#include "driver/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHead =
    "name                                 type              encoding         emb sub uni object ID\n"
    "------------------------------------ ----------------- ---------------- --- --- --- ---------\n";

// The columns follow the rule in kHead: 36 for the name and a space make 37, then 17 for the type
// and a space make 55. resize also cuts, so a name of 37 characters or more would run into its
// type.
std::string Font(const std::string& name, const std::string& type) {
  std::string line = name;
  line.resize(37, ' ');
  line += type;
  line.resize(55, ' ');
  return line + "Identity-H       yes yes yes     15  0\n";
}

// pdffonts' table, line by line: its fonts' types choose the tool.
TEST(PdfTool, FontTypesChooseTheTool) {
  // CID and Type 3 are tried in both orders, since a Type 3 font rules out pdftocairo wherever it
  // stands in the list.
  struct Case {
    const char* what;
    std::string listing;
    PdfTool tool;
  } cases[] = {
      {"no fonts", kHead, PdfTool::pdftops},
      {"nothing at all", "", PdfTool::pdftops},
      {"CID TrueType", kHead + Font("BMQQDV+DejaVuSans", "CID TrueType"), PdfTool::pdftocairo},
      {"CID Type 0C", kHead + Font("AAAAAA+KozMinPr6N", "CID Type 0C"), PdfTool::pdftocairo},
      {"Type 1 only", kHead + Font("Times-Roman", "Type 1") + Font("Helvetica", "Type 1C"),
       PdfTool::pdftops},
      {"CID and Type 3", kHead + Font("F1", "CID TrueType") + Font("T3", "Type 3"),
       PdfTool::pdftops},
      {"Type 3 first", kHead + Font("T3", "Type 3") + Font("F1", "CID TrueType"),
       PdfTool::pdftops},
      {"CID and TrueType", kHead + Font("F1", "TrueType") + Font("F2", "CID TrueType"),
       PdfTool::pdftocairo},
      // Above the rule is the heading, whatever it says.
      {"CID in the heading", "x CID x\n" + kHead + Font("F1", "Type 1"), PdfTool::pdftops},
      {"no rule", Font("F1", "CID TrueType"), PdfTool::pdftops},
      // A name is one word: what follows it is the type.
      {"name that says CID", kHead + Font("CID", "Type 1"), PdfTool::pdftops},
      {"a line of one word", kHead + "[none]\n" + Font("F1", "CID TrueType"), PdfTool::pdftocairo},
      {"no newline at the end", kHead + "F1 CID TrueType", PdfTool::pdftocairo},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tool, ToolForFonts(c.listing)) << c.what;
}

TEST(PdfTool, PagesAskedForReachTheTool) {
  Settings settings;
  // The defaults, first page 1 and last page 0, add no page options.
  EXPECT_EQ((std::vector<std::string>{"pdftops", "/dev/fd/3"}),
            PopplerChild("pdftops", {}, settings, 0, 1, 2, 9).args);
  settings.firstPage = 3;
  settings.lastPage = 5;
  // 7 to 10 are mere numbers here, not open files: PopplerChild only stores them, in the order in,
  // out, err, pdf.
  ChildSpec child = PopplerChild("pdftocairo", {"-ps"}, settings, 7, 8, 9, 10);
  EXPECT_EQ((std::vector<std::string>{"pdftocairo", "-ps", "-f", "3", "-l", "5", "/dev/fd/3"}),
            child.args);
  EXPECT_EQ((std::vector<int>{7, 8, 9, 10}), child.fds);
}

}  // namespace
