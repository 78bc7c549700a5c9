cmake_minimum_required(VERSION 3.20)
# Turns PostScript files into a bundle: a null-terminated array of lines,
# each with its own newline. Every byte is written as a \x escape, so
# backslashes, quotes and percent signs pass through untouched.
# Inputs: NAME, IN (files joined by "|", in order), OUT, optionally TEXT
# (where the joined prelude is also written, for tests and benchmarks),
# ANGLE, which replaces @ANGLE@, and STRIP (see below).
string(REPLACE "|" ";" inputs "${IN}")
set(text "")
foreach(in IN LISTS inputs)
  file(READ ${in} part)
  if(NOT part MATCHES "\n$")
    message(FATAL_ERROR "${in} must end with a newline")
  endif()
  string(APPEND text "${part}")
endforeach()
if(DEFINED ANGLE)
  string(REPLACE "@ANGLE@" "${ANGLE}" text "${text}")
endif()
# STRIP: lines that are only a comment, and the indentation of the others,
# are left out; the interpreter reads every byte of a prelude at every job.
# The first line stays: without its %!PS the interpreter runs the job that
# follows more slowly.
if(STRIP)
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "\n%[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
endif()
file(WRITE ${OUT}.txt "${text}")
if(DEFINED TEXT)
  file(COPY_FILE ${OUT}.txt ${TEXT} ONLY_IF_DIFFERENT)
endif()
file(READ ${OUT}.txt hex HEX)
file(REMOVE ${OUT}.txt)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPLACE "\\x0a" "\\x0a\",\n  \"" escaped "${escaped}")
string(REGEX REPLACE ",\n  \"$" "" escaped "${escaped}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n"
  "#include \"driver/bundle.h\"\n"
  "namespace {\nconst char* const lines[] = {\n  \"${escaped},\n  nullptr};\n}\n"
  "const Bundle ${NAME} = lines;\n")
