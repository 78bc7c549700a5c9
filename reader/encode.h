#pragma once
// The output's character sets: how one Unicode character is written in
// each, and accents composed with the letters they are set over.
#include <cstddef>
#include <string>

// Appends character cp as UTF-8. Where a user searches and pastes the
// text, letters win: a ligature is written as its letters, a minus or a
// hyphen as "-". A control character gives "#".
void AppendUtf8(char32_t cp, std::string& out);

// Appends character cp as ISO Latin-1: itself where Latin-1 has it; else
// its nearest ASCII rendering where one is obvious ("EUR", "``", "--"), a
// letter with an accent that Latin-1 lacks as its base letter; else "#".
// Never a control byte.
void AppendLatin1(char32_t cp, std::string& out);

// The tables of characters are searched by halves: each row's cp above
// the one before.
template <typename Row, std::size_t N>
constexpr bool RisingByCp(const Row (&rows)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (rows[i - 1].cp >= rows[i].cp) return false;
  return true;
}
