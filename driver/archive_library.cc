/*
 * Fills a table of libarchive function pointers at run time with dlopen and dlsym. The first call
 * of LoadArchiveLibrary does the whole load and keeps its outcome, good or bad; later calls only
 * read it.
 */
#include "driver/archive_library.h"

#include <dlfcn.h>

namespace {

struct Loaded {
  ArchiveLibrary library{};
  std::string failure;
  bool ok = false;
};

template <typename Function>
bool Find(void* handle, const char* name, Function* out, std::string* failure) {
  *out = reinterpret_cast<Function>(dlsym(handle, name));
  if (!*out) *failure = std::string("cannot find ") + name + " in " + QUILLON_LIBARCHIVE;
  return *out != nullptr;
}

Loaded Load() {
  Loaded l;
  // Never closed: the process ends with it.
  void* h = dlopen(QUILLON_LIBARCHIVE, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    l.failure = why ? why : "cannot load " QUILLON_LIBARCHIVE;
    return l;
  }
  ArchiveLibrary& a = l.library;
  std::string* f = &l.failure;
  // The chain stops at the first missing symbol: failure names that one, and the pointers after it
  // stay null from library{}.
  l.ok = Find(h, "archive_read_new", &a.read_new, f) &&
         Find(h, "archive_read_free", &a.read_free, f) &&
         Find(h, "archive_read_support_filter_gzip", &a.support_gzip, f) &&
         Find(h, "archive_read_support_filter_bzip2", &a.support_bzip2, f) &&
         Find(h, "archive_read_support_filter_xz", &a.support_xz, f) &&
         Find(h, "archive_read_support_filter_zstd", &a.support_zstd, f) &&
         Find(h, "archive_read_support_filter_compress", &a.support_compress, f) &&
         Find(h, "archive_read_support_format_raw", &a.support_raw, f) &&
         Find(h, "archive_read_open", &a.read_open, f) &&
         Find(h, "archive_read_next_header", &a.read_next_header, f) &&
         Find(h, "archive_filter_count", &a.filter_count, f) &&
         Find(h, "archive_read_data", &a.read_data, f) &&
         Find(h, "archive_set_error", &a.set_error, f) &&
         Find(h, "archive_error_string", &a.error_string, f);
  return l;
}

}  // namespace

const ArchiveLibrary* LoadArchiveLibrary(std::string* why) {
  // A function's static is initialised once, even with several threads calling. A failed load is
  // therefore not tried again, and the returned pointer stays valid.
  static const Loaded loaded = Load();
  if (!loaded.ok) {
    *why = loaded.failure;
    return nullptr;
  }
  return &loaded.library;
}
