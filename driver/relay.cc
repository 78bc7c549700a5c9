#include "driver/relay.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "driver/messages.h"
#include "driver/platform.h"

namespace {

constexpr size_t kLongestPiece = 4096;  // a longer line is relayed in pieces

}  // namespace

// One whole line, or a piece of a long one.
void RelayLines::Line(std::string_view text, bool ends, std::string* out) {
  if (lineStart) {
    if (text.starts_with("Error: /VMerror")) memoryError = true;
    // The dynamic loader's, when the memory limit leaves no room for the
    // program's libraries: the verdict says so in the converter's words.
    if (text.find(": error while loading shared libraries: ") != std::string_view::npos) {
      cannotStart = true;
      lineStart = ends;
      return;
    }
    if (!whole && inReport) {
      // The dump ends with the interpreter's "...: Unrecoverable error, exit code N".
      if (text.find("Unrecoverable error") != std::string_view::npos) inReport = false;
      lineStart = ends;
      return;
    }
    if (!whole && text.starts_with("Error: /")) inReport = true;
  } else if (!whole && inReport) {
    lineStart = ends;
    return;
  }
  if (lineStart) *out += lead;
  *out += Escape(text);
  if (ends) *out += '\n';
  lineStart = ends;
}

std::string RelayLines::Take(std::string_view bytes) {
  std::string out;
  pending.append(bytes);
  size_t at = 0;
  for (size_t newline; (newline = pending.find('\n', at)) != std::string::npos; at = newline + 1)
    Line(std::string_view(pending).substr(at, newline - at), true, &out);
  pending.erase(0, at);
  if (pending.size() > kLongestPiece) {
    // Cut before a UTF-8 sequence, not inside one.
    size_t cut = kLongestPiece;
    while (cut > kLongestPiece - 4 && (static_cast<unsigned char>(pending[cut]) & 0xc0) == 0x80)
      --cut;
    Line(std::string_view(pending).substr(0, cut), false, &out);
    pending.erase(0, cut);
  }
  return out;
}

std::string RelayLines::Finish() {
  std::string out;
  if (!pending.empty() || !lineStart) Line(pending, true, &out);
  pending.clear();
  return out;
}

bool ErrorRelay::Start(Fd fd, const std::string& prefix, bool verbose, int out) {
  from = std::move(fd);
  to = out;
  lines = RelayLines(prefix, verbose);
  stop.Reset(eventfd(0, EFD_CLOEXEC));
  if (!stop.Valid()) return false;
  thread = std::thread(&ErrorRelay::Run, this);
  return true;
}

void ErrorRelay::Stop() {
  StopThread(thread, stop.Get());
  from.Reset();
  stop.Reset();
}

void ErrorRelay::Run() {
  char buffer[4096];
  bool stopping = false;
  for (;;) {
    if (!stopping && WaitReadable(from.Get(), stop.Get(), -1) == 2) {
      stopping = true;
      fcntl(from.Get(), F_SETFL, O_NONBLOCK);  // what is there, then no more
    }
    ssize_t n = read(from.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string out = lines.Take(std::string_view(buffer, static_cast<size_t>(n)));
    WriteAll(to, out.data(), out.size());
  }
  std::string out = lines.Finish();
  WriteAll(to, out.data(), out.size());
}
