#pragma once
// The output's character sets: how one Unicode character is written in
// each, and accents composed with the letters they are set over.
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

// The accent that cp is, in its spacing or combining form, as the
// combining character (U+0300 to U+0328); 0 when cp is no accent.
char32_t AccentOf(char32_t cp);

// Whether cp is a letter that an accent may be set over.
bool IsLetter(char32_t cp);

// Letter with accent (a combining character from AccentOf), as one
// character; 0 when Unicode has none.
char32_t Compose(char32_t letter, char32_t accent);
