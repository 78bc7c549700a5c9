// The locale's character set, for the text that the converter writes.
#include "driver/locale.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <string>

Charset LocaleCharset() {
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)
               ? Charset::utf8
               : Charset::latin1;
  }
  // A locale that the system lacks still names its character set.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(variable); v && *v) {
      name = v;
      break;
    }
  if (!name) return Charset::latin1;
  std::string lower;
  for (const char* p = name; *p; ++p) lower.push_back(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos
             ? Charset::utf8
             : Charset::latin1;
}
