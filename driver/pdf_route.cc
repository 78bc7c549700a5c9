#include "driver/pdf_route.h"

#include "driver/pdf_tool.h"
#include "driver/platform.h"

std::string PdfRouteMissing() {
  if (FindOnPath("pdftops").empty())
    return "cannot convert a PDF: pdftops, of poppler-utils, is not on PATH";
  return "";
}

bool StartPdfRoute(const ProducerContext& context, Fd pdf, Interpreter& interpreter,
                   Producer* producer, StepFailure* failure) {
  const ChildFiles& files = context.files;
  // The interpreter comes first: it leads the group that the poppler
  // programs join.
  Fd postScript, postScriptWrite;
  if (!MakePipe(&postScript, &postScriptWrite))
    return Failed(failure, SystemError("cannot make a pipe for the PDF's PostScript"), true);
  if (!interpreter.Start(context, std::move(postScript), producer, failure)) return false;

  PdfTool tool = ChoosePdfTool(context.group, files, context.settings, context.deadline, pdf.Get());
  std::vector<std::string> options;
  if (tool == PdfTool::pdftocairo) options = {"-ps", "-origpagesizes"};
  ChildSpec child = PopplerChild(ToolName(tool), options, context.settings, files.nullRead.Get(),
                                 postScriptWrite.Get(), files.messages.Get(), pdf.Get());
  // The PDF file comes before its PostScript's, which goes to the pipe.
  child.args.push_back("-");
  const char* failed;
  pid_t pid = context.group.Start(child, &failed);
  if (pid < 0) {
    context.group.Kill();
    return Failed(failure, SystemError(std::string("cannot run ") + ToolName(tool)), true);
  }
  producer->helpers.push_back({ToolName(tool), pid});
  producer->choosesPages = true;  // the poppler program converts only those
  return true;
}
