#pragma once
// Letters and accents as Unicode has them: which characters are accents
// and letters, the accented letters they compose, and the letters that
// Latin-1 keeps of them. Rendering (encode.h) and the joining of accents
// with their letters (accents.h) both stand on these.

// The accent that cp is, in its spacing or combining form, as the
// combining character (U+0300 to U+0328); 0 when cp is no accent.
char32_t AccentOf(char32_t cp);

// Whether cp is a letter that an accent may be set over.
bool IsLetter(char32_t cp);

// Letter with accent (a combining character), as one character by
// Unicode's canonical composition; 0 when Unicode has none.
char32_t Compose(char32_t letter, char32_t accent);

// The spacing form of a combining accent; 0 when it has none.
char32_t SpacingAccent(char32_t combining);

// The Latin-1 letter nearest an accented letter outside Latin-1 (its
// letter with the accents Latin-1 has); 0 when cp is none.
char BaseLetter(char32_t cp);

// The negation of cp, cp with U+0338 over it as one character (= to the
// not equal sign); 0 when Unicode has none.
char32_t Negated(char32_t cp);
