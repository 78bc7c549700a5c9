cmake_minimum_required(VERSION 3.20)
# Turns a PostScript file into a bundle: a null-terminated array of lines,
# each with its own newline. Every byte is written as a \x escape, so
# backslashes, quotes and percent signs pass through untouched.
# Inputs: NAME, IN, OUT, and optionally ANGLE, which replaces @ANGLE@.
file(READ ${IN} text)
if(DEFINED ANGLE)
  string(REPLACE "@ANGLE@" "${ANGLE}" text "${text}")
endif()
if(NOT text MATCHES "\n$")
  message(FATAL_ERROR "${IN} must end with a newline")
endif()
file(WRITE ${OUT}.txt "${text}")
file(READ ${OUT}.txt hex HEX)
file(REMOVE ${OUT}.txt)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPLACE "\\x0a" "\\x0a\",\n  \"" escaped "${escaped}")
string(REGEX REPLACE ",\n  \"$" "" escaped "${escaped}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n"
  "#include \"driver/bundle.h\"\n"
  "namespace {\nconst char* const lines[] = {\n  \"${escaped},\n  nullptr};\n}\n"
  "const Bundle ${NAME} = lines;\n")
