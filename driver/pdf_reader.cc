/*
 * Finds the converter's PDF reader program, starts it on an open PDF and explains how it ended.
 * StartPdfReader first checks what would keep the program from starting, then makes the report
 * pipe, lays out the child's descriptors and arguments, and starts it in the job's group. On
 * success the producer holds the pipe's read end, the pid and PdfReaderExit, which turns an exit
 * code into a message or an out-of-memory mark.
 */
#include "driver/pdf_reader.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "driver/platform.h"

namespace {

// The PDF reader's exit codes that say something of the document.
constexpr int kNeedsPassword = 3;
constexpr int kPagesLost = 4;
constexpr int kOutOfMemory = 5;
// What it needs beyond its own file, which it maps whole (the library's
// fonts are in it), to start at all.
constexpr uint64_t kStartBytes = 4 << 20;

// /opt/bin/quillon gives /opt/bin, and a name without a slash gives ".".
std::string Directory(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string PdfReaderPath() {
  char self[PATH_MAX];
  // readlink adds no closing null, so the string below is built from the length it returns.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string here = Directory(std::string(self, static_cast<size_t>(n)));
  // For /opt/bin/quillon the places are /opt/bin/quillon-pdf, then
  // /opt/libexec/quillon/quillon-pdf; the first that may be executed wins.
  for (const std::string& path :
       {here + "/quillon-pdf", Directory(here) + "/libexec/quillon/quillon-pdf"})
    if (Executable(path)) return path;
  return "";
}

bool StartPdfReader(const ProducerContext& context, Fd pdf, Producer* producer,
                    StepFailure* failure) {
  std::string program = PdfReaderPath();
  if (program.empty())
    return Failed(failure, "cannot read a PDF: quillon-pdf is not installed beside quillon",
                  false);
  const ChildFiles& files = context.files;
  const Settings& settings = context.settings;
  // Under a smaller limit its loader would fail before a word of its own.
  struct stat st;
  // In bytes: for a program of exactly 30 MB, a limit of 33 is refused and 34 is let through. A
  // limit of 0 skips the check, and so does a failing stat.
  const uint64_t limit = settings.memoryMegabytes << 20;
  if (limit && stat(program.c_str(), &st) == 0 &&
      limit < static_cast<uint64_t>(st.st_size) + kStartBytes)
    return Failed(failure,
                  "memory limit of " + std::to_string(settings.memoryMegabytes) +
                      " MB is too small to start the PDF reader",
                  false);
  Fd reportRead, reportWrite;
  if (!MakePipe(&reportRead, &reportWrite))
    return Failed(failure, SystemError("cannot make a pipe for the report"), true);

  ChildSpec child;
  child.args = {program};
  // It skips the pages before the first, and stops after the last.
  if (settings.firstPage > 1)
    child.args.insert(child.args.end(), {"-f", std::to_string(settings.firstPage)});
  if (settings.lastPage > 0)
    child.args.insert(child.args.end(), {"-l", std::to_string(settings.lastPage)});
  // The place in this list is the descriptor's number in the child: the PDF is 3, opened below as
  // /dev/fd/3, and a password pipe, added last, becomes 4.
  child.fds = {files.nullRead.Get(), reportWrite.Get(), files.messages.Get(), pdf.Get()};
  // The passwords go through a pipe, so that no process list shows them.
  Fd passwords, passwordsWrite;
  if (!settings.userPassword.empty() || !settings.ownerPassword.empty()) {
    // The newline is there even when one of them is empty: an owner's password alone goes after an
    // empty first line.
    std::string both = settings.userPassword + "\n" + settings.ownerPassword;
    if (!MakePipe(&passwords, &passwordsWrite) ||
        !WriteAll(passwordsWrite.Get(), both.data(), both.size()))
      return Failed(failure, SystemError("cannot hand the PDF reader its password"), true);
    // Closed once written, so that the passwords' end can show as the end of the pipe.
    passwordsWrite.Reset();
    child.args.insert(child.args.end(), {"-p", std::to_string(child.fds.size())});
    child.fds.push_back(passwords.Get());
  }
  child.args.push_back("/dev/fd/3");

  const char* failed;
  pid_t pid = context.group.Start(child, &failed);
  // If we kept this end open, whoever reads the report would never meet its end.
  reportWrite.Reset();
  pdf.Reset();
  if (pid < 0)
    return Failed(failure,
                  SystemError(std::strcmp(failed, "setup") == 0
                                  ? "cannot give quillon-pdf its files"
                                  : "cannot run quillon-pdf"),
                  true);
  producer->report = std::move(reportRead);
  producer->pid = pid;
  producer->name = "PDF reader";
  producer->stream = ReportStream::glyphs;
  producer->exitMeaning = PdfReaderExit;
  return true;
}

ExitMeaning PdfReaderExit(int exitCode, const Settings& settings) {
  if (exitCode == kNeedsPassword)
    return {settings.userPassword.empty() && settings.ownerPassword.empty()
                ? "the PDF is encrypted: it needs a password (-upw or -opw)"
                : "the PDF is encrypted: the password given does not open it"};
  if (exitCode == kPagesLost) return {"some pages of the PDF could not be read"};
  // Codes without a message of their own leave it empty; running out of memory is told by the flag
  // alone.
  return {"", exitCode == kOutOfMemory};
}
