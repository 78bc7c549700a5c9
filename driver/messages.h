#pragma once
// What the converter writes on standard error, and how text that it did
// not write itself is made safe to show there.
#include <string>
#include <string_view>

// Sets the program's name for messages and whether the terminal takes
// UTF-8 (else each byte is a character of its own).
void SetMessageStyle(const char* program, bool utf8);
const std::string& ProgramName();  // escaped

// The text with every control character, and every byte that a terminal
// could take as one, written as a backslash and three octal digits; a
// newline too unless keepNewlines.
std::string Escape(std::string_view text, bool keepNewlines = false);

// "PROGRAM: NAME: MESSAGE" and a newline on standard error; NAME is
// escaped, MESSAGE written as it is.
void Say(const std::string& name, const std::string& message);
// "PROGRAM: MESSAGE" and a newline.
void SayAlone(const std::string& message);
