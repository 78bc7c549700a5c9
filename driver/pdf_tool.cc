/*
 * Chooses which poppler program turns a PDF into PostScript, and builds the command for it.
 * ChoosePdfTool runs pdffonts with its listing going into a pipe, reads that to its end and lets
 * ToolForFonts judge the font types. A program not found, a failed start, a listing cut short or a
 * bad exit all lead to pdftops. PopplerChild serves both pdffonts and the converting program, so
 * both are given the same pages.
 */
#include "driver/pdf_tool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/platform.h"

namespace {

// How long pdffonts may take to list a PDF's fonts, and how much of its
// listing is read: past either the PDF goes to pdftops.
constexpr int kFontListMs = 10000;
constexpr size_t kLongestFontList = 1 << 20;

}  // namespace

const char* ToolName(PdfTool tool) {
  return tool == PdfTool::pdftocairo ? "pdftocairo" : "pdftops";
}

PdfTool ToolForFonts(std::string_view listing) {
  // Each font a line below the rule of dashes: its name, then its type.
  bool cid = false, type3 = false, listed = false;
  // A last line without a newline ends at the listing's size; at then passes the size and the loop
  // stops.
  for (size_t at = 0, end; at < listing.size(); at = end + 1) {
    end = listing.find('\n', at);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(at, end - at);
    if (!listed) {
      listed = line.starts_with("----");
      continue;
    }
    size_t space = line.find(' ');
    // In "F1 CID TrueType" the space is at 2 and the type starts at 3. A line of one word has no
    // type and is skipped.
    size_t type = space == std::string_view::npos ? space : line.find_first_not_of(' ', space);
    if (type == std::string_view::npos) continue;
    cid |= line.substr(type).starts_with("CID ");
    type3 |= line.substr(type).starts_with("Type 3 ");
  }
  return cid && !type3 ? PdfTool::pdftocairo : PdfTool::pdftops;
}

ChildSpec PopplerChild(const char* program, std::vector<std::string> options,
                       const Settings& settings, int in, int out, int err, int pdf) {
  ChildSpec child;
  child.args = {program};
  child.args.insert(child.args.end(), options.begin(), options.end());
  if (settings.firstPage > 1)
    child.args.insert(child.args.end(), {"-f", std::to_string(settings.firstPage)});
  if (settings.lastPage > 0)
    child.args.insert(child.args.end(), {"-l", std::to_string(settings.lastPage)});
  child.args.push_back("/dev/fd/3");
  child.fds = {in, out, err, pdf};
  return child;
}

PdfTool ChoosePdfTool(JobGroup& group, const ChildFiles& files, const Settings& settings,
                      const Deadline& deadline, int pdf) {
  if (FindOnPath("pdftocairo").empty() || FindOnPath("pdffonts").empty()) return PdfTool::pdftops;
  Fd list, listWrite;
  if (!MakePipe(&list, &listWrite)) return PdfTool::pdftops;
  const char* failed;
  pid_t pid = group.Start(PopplerChild("pdffonts", {}, settings, files.nullRead.Get(),
                                       listWrite.Get(), files.nullWrite.Get(), pdf),
                          &failed);
  // With our copy open, the reads below would never see the listing's end.
  listWrite.Reset();
  if (pid < 0) return PdfTool::pdftops;
  Deadline own(kFontListMs / 1000.0);
  std::string listing;
  char buffer[4096];
  bool whole = false;  // read to its end
  while (listing.size() < kLongestFontList) {
    // poll passes over the -1, so any answer but 1 means that the time ran out or the wait failed.
    int left = deadline.WaitMs(own.WaitMs());
    if (left <= 0 || WaitReadable(list.Get(), -1, left) != 1) break;
    ssize_t n = read(list.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A timeout, an error or the size limit leaves this false: a Type 3 font might stand in the
    // part not read.
    whole = n == 0;
    if (n <= 0) break;
    listing.append(buffer, static_cast<size_t>(n));
  }
  // Closed before the wait, so that a pdffonts still writing fails on the pipe and does not block
  // on a full one.
  list.Reset();
  int status = group.Reap(pid, !whole);
  if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return PdfTool::pdftops;
  return ToolForFonts(listing);
}
