#pragma once
// Which poppler program makes the PostScript of a PDF: pdftops writes a
// CID-keyed font as a composite font whose glyphs say nothing of their
// text, where pdftocairo names them by it; but pdftocairo loses the names
// of Type 3 glyphs, which pdftops keeps. So: pdftocairo when some font is
// CID-keyed and none is Type 3, as pdffonts lists them.
#include <string_view>

#include "driver/deadline.h"
#include "driver/job_group.h"
#include "driver/options.h"

enum class PdfTool { pdftops, pdftocairo };

const char* ToolName(PdfTool tool);

// The tool for the fonts that pdffonts' table lists, whole.
PdfTool ToolForFonts(std::string_view listing);

// A poppler program on the PDF, which it finds as /dev/fd/3, over the
// pages asked for; out and err are its descriptors 1 and 2.
ChildSpec PopplerChild(const char* program, std::vector<std::string> options,
                       const Settings& settings, int in, int out, int err, int pdf);

// Runs pdffonts on the PDF in the job's group, for a few seconds at most
// and never past the deadline; pdftops whenever it cannot tell.
PdfTool ChoosePdfTool(JobGroup& group, const ChildFiles& files, const Settings& settings,
                      const Deadline& deadline, int pdf);
