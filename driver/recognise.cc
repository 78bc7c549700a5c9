#include "driver/recognise.h"

Compression CompressionOf(std::string_view head) {
  auto starts = [&](std::string_view magic) { return head.starts_with(magic); };
  using namespace std::string_view_literals;
  if (starts("\x1f\x8b"sv)) return Compression::gzip;
  if (starts("\x1f\x9d"sv)) return Compression::compress;
  if (starts("\xfd" "7zXZ\0"sv)) return Compression::xz;
  if (starts("\x28\xb5\x2f\xfd"sv)) return Compression::zstd;
  if (starts("BZh"sv) && head.size() > 3 && head[3] >= '1' && head[3] <= '9')
    return Compression::bzip2;
  return Compression::none;
}

// As PDF readers take one: "%PDF-" anywhere in the first bytes, after a
// newline or a byte-order mark that a web server put in front. What starts
// as PostScript is PostScript, whatever its comments say.
bool IsPdfHeader(std::string_view head) {
  if (head.starts_with("%!")) return false;
  return head.substr(0, kLookAhead).find("%PDF-") != std::string_view::npos;
}
