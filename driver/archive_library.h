// libarchive, loaded the first time a compressed document needs it: most
// documents are not compressed, and loading it with the libraries it
// brings costs a job's start more than the rest of the converter's start.
#pragma once

#include <archive.h>

#include <string>

struct ArchiveLibrary {
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_support_filter_gzip) support_gzip;
  decltype(&archive_read_support_filter_bzip2) support_bzip2;
  decltype(&archive_read_support_filter_xz) support_xz;
  decltype(&archive_read_support_filter_zstd) support_zstd;
  decltype(&archive_read_support_filter_compress) support_compress;
  decltype(&archive_read_support_format_raw) support_raw;
  decltype(&archive_read_open) read_open;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_filter_count) filter_count;
  decltype(&archive_read_data) read_data;
  decltype(&archive_set_error) set_error;
  decltype(&archive_error_string) error_string;
};

// The library, loaded once; nullptr, with why in *why, when it cannot be.
const ArchiveLibrary* LoadArchiveLibrary(std::string* why);
