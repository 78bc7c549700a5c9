/*
 * Writes a bundle's lines in order, stopping at the first failed write.
 */
#include "driver/bundle.h"

bool PutBundle(Bundle bundle, std::FILE* out) {
  for (; *bundle; ++bundle)
    if (std::fputs(*bundle, out) == EOF) return false;
  return true;
}
