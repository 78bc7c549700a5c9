#pragma once
// The stream parser: reads the report stream, from a descriptor or from
// memory, and turns each directive into its typed record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "reader/records.h"

// End of file inside a directive.
struct Truncated {};

// Reads the next bytes of fd into buffer, again when a signal cut the read
// short, and gives its first byte with pos past it and len the bytes
// read; EOF, with both 0, at the end or on failure. For the stream
// readers' own buffers.
int RefillFrom(int fd, char* buffer, size_t size, size_t& pos, size_t& len);

enum class Directive {
  metrics, encoding, unicodes, font, string, placed, page, unread, end, reach, table, composite,
  fontTables
};

class StreamParser {
 public:
  // Reads descriptor fd, which stays the caller's.
  explicit StreamParser(int fd);
  // Reads the bytes given, which must outlive the parser.
  explicit StreamParser(std::string_view bytes);

  // The next directive; its record is valid until the next call. QC ends a
  // page as QP does. Throws Truncated at end of file inside a directive.
  Directive Next();

  const MetricsDirective& metrics() const { return metrics_; }
  const EncodingDirective& encoding() const { return encoding_; }
  const UnicodeDirective& unicodes() const { return unicodes_; }
  const FontDirective& font() const { return font_; }
  const StringDirective& string() const { return string_; }
  const PlacedDirective& placed() const { return placed_; }
  const ReachDirective& reach() const { return reach_; }
  const TableDirective& table() const { return table_; }
  const CompositeDirective& composite() const { return composite_; }
  const FontTablesDirective& fontTables() const { return fontTables_; }
  // Of the last page directive: the page's width and height, when it gave
  // them.
  const std::optional<Pair>& pageSize() const { return pageSize_; }

  // The most bytes of one string a record holds: a longer string comes in
  // pieces, so that memory stays bounded whatever a document paints.
  static constexpr size_t kStringPiece = 64 * 1024;
  // The longest CMap text that QT gives: the interpreter's are under a
  // megabyte.
  static constexpr int32_t kLongestTable = 8 << 20;

 private:
  int Get() {
    if (pos_ < len_) [[likely]]
      return static_cast<unsigned char>(data_[pos_++]);
    return Refill();
  }
  int Refill();
  int GetInDirective();
  int64_t ReadNumber(int64_t limit);
  int32_t ReadInt();
  int PeekAfterBlanks();
  bool NumberFollows();
  bool FailedMark();
  Pair ReadPairIn(double perUnit);
  Pair ReadPair() { return ReadPairIn(100); }                     // in hundredths
  Pair ReadFinePair() { return ReadPairIn(contract::kFineScale); }
  void ReadMetrics();
  void ReadEncoding();
  void ReadUnicodes();
  void ReadFont();
  void ReadStringHead(int letter);
  void ReadStringPiece();
  void ReadEnd();
  bool ReadPlaced(bool lastFirst);
  void ReadTable();
  void ReadComposite();
  void ReadFontTables();
  void ReadBlock(std::string& to);
  void ReadBlockBytes(int32_t l, std::string& to);

  int fd_ = -1;  // -1: reading from memory
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;
  size_t pos_ = 0, len_ = 0;
  int64_t stringLeft_ = 0;  // bytes of the current string not yet given
  // A string's bytes where the buffer splits them, or where a refill would
  // overwrite them.
  std::unique_ptr<char[]> piece_;
  bool stringInBuffer_ = false;  // the string record shows bytes in buffer_

  MetricsDirective metrics_{};
  EncodingDirective encoding_{};
  UnicodeDirective unicodes_{};
  PlacedDirective placed_{};
  FontDirective font_{};
  StringDirective string_{};
  std::optional<Pair> pageSize_;
  ReachDirective reach_{};
  TableDirective table_{};
  CompositeDirective composite_{};
  FontTablesDirective fontTables_{};
};
