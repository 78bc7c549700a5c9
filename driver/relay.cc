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

bool ErrorRelay::Start(int fd, const std::string& prefix, bool verbose) {
  from = fd;
  lead = prefix;
  whole = verbose;
  stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0) return false;
  thread = std::thread(&ErrorRelay::Run, this);
  return true;
}

void ErrorRelay::Stop() {
  StopThread(thread, stop);
  CloseFd(from);
  CloseFd(stop);
}

// One whole line, or a piece of a long one.
void ErrorRelay::Line(std::string_view text, bool ends) {
  if (lineStart) {
    if (text.starts_with("Error: /VMerror")) memoryError = true;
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
  std::string out = lineStart ? lead : "";
  out += Escape(text);
  if (ends) out += '\n';
  WriteAll(STDERR_FILENO, out.data(), out.size());
  lineStart = ends;
}

void ErrorRelay::Run() {
  char buffer[4096];
  bool stopping = false;
  for (;;) {
    if (!stopping && WaitReadable(from, stop, -1) == 2) {
      stopping = true;
      fcntl(from, F_SETFL, O_NONBLOCK);  // what is there, then no more
    }
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t at = 0;
    for (size_t newline; (newline = pending.find('\n', at)) != std::string::npos; at = newline + 1)
      Line(std::string_view(pending).substr(at, newline - at), true);
    pending.erase(0, at);
    if (pending.size() > kLongestPiece) {
      // Cut before a UTF-8 sequence, not inside one.
      size_t cut = kLongestPiece;
      while (cut > kLongestPiece - 4 && (static_cast<unsigned char>(pending[cut]) & 0xc0) == 0x80)
        --cut;
      Line(std::string_view(pending).substr(0, cut), false);
      pending.erase(0, cut);
    }
  }
  if (!pending.empty() || !lineStart) Line(pending, true);
  pending.clear();
}
