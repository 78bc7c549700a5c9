#include "driver/interpreter.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "driver/bundle.h"
#include "driver/platform.h"

namespace {

// The descriptor at which the interpreter finds its first prelude; the
// others and the document follow. Below it: 0 and 1 are /dev/null, 2 the
// pipe of its messages and 3 that of its report.
constexpr int kFirstFile = 4;

Fd HoldBundle(Bundle bundle) {
  Fd fd(MemoryFile("quillon-prelude"));
  if (!fd.Valid()) return fd;
  std::FILE* f = fdopen(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0), "w");
  bool written = f && PutBundle(bundle, f);
  if ((f && std::fclose(f) != 0) || !written || !SealMemoryFile(fd.Get())) return Fd();
  return fd;
}

}  // namespace

std::vector<std::string> InterpreterOptions() {
  std::vector<std::string> words;
  for (Bundle line = interpreterOptions; *line; ++line) {
    std::string word = *line;
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
    if (!word.empty() && word[0] != '#') words.push_back(word);
  }
  return words;
}

bool Interpreter::HoldPreludes(Orientation orientation, StepFailure* failure) {
  preludes.push_back(HoldBundle(ocr));
  if (orientation != Orientation::portrait)
    preludes.push_back(HoldBundle(orientation == Orientation::landscape ? rot270 : rot90));
  for (const Fd& fd : preludes)
    if (!fd.Valid()) return Failed(failure, SystemError("cannot hold the prelude"), true);
  return true;
}

bool Interpreter::Start(const ProducerContext& context, Fd document, Producer* producer,
                        StepFailure* failure) {
  const ChildFiles& files = context.files;
  Fd reportRead, reportWrite;
  if (!MakePipe(&reportRead, &reportWrite))
    return Failed(failure, SystemError("cannot make a pipe for the report"), true);

  ChildSpec child;
  child.args = {"gs"};
  for (auto& word : InterpreterOptions()) child.args.push_back(word);
  // Word boxes want the reach of each font's letters, which the prelude
  // measures only when asked.
  if (context.settings.form != OutputForm::text) child.args.push_back("-dQUILLONBOXES");
  child.fds = {files.nullRead.Get(), files.nullWrite.Get(), files.messages.Get(),
               reportWrite.Get()};
  for (size_t i = 0; i < preludes.size(); ++i) {
    child.fds.push_back(preludes[i].Get());
    child.args.push_back("/dev/fd/" + std::to_string(kFirstFile + i));
  }
  child.args.push_back("--");
  child.args.push_back("/dev/fd/" + std::to_string(child.fds.size()));
  child.fds.push_back(document.Get());

  const char* failed;
  pid_t pid = context.group.Start(child, &failed);
  // The child holds its own copies now.
  reportWrite.Reset();
  document.Reset();
  preludes.clear();
  if (pid < 0)
    return Failed(failure,
                  SystemError(std::strcmp(failed, "exec") == 0    ? "cannot run gs"
                              : std::strcmp(failed, "setup") == 0 ? "cannot give gs its files"
                                                                  : "cannot start gs"),
                  true);
  producer->report = std::move(reportRead);
  producer->pid = pid;
  return true;
}
