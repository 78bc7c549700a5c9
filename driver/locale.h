#pragma once
// The character set that the user's locale asks for.
#include "reader/text.h"

// UTF-8 when the locale's character set is UTF-8, else ISO Latin-1. Sets
// the program's LC_CTYPE from the environment.
Charset LocaleCharset();
