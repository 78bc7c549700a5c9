#pragma once
// What an input is, told by its first bytes: PostScript, PDF, or either
// compressed. Nothing else is taken from its name or its contents.
#include <cstddef>
#include <string_view>

enum class Compression { none, gzip, bzip2, xz, compress, zstd };

// Bytes looked at to recognise an input.
constexpr size_t kLookAhead = 1024;

// The compression that the magic bytes at head's start name.
Compression CompressionOf(std::string_view head);
// Whether the (decompressed) bytes are a PDF's; all else is read as
// PostScript.
bool IsPdfHeader(std::string_view head);
