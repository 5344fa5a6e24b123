# Writes a C++ header that holds a binary file as an array of bytes, so that
# the file is part of the program on every platform (no assembler tricks,
# no loading at run time):
#   cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed-file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# One line per 16 bytes keeps the header readable by editors and compilers.
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed-file.cmake: do not edit.\n"
  "#pragma once\n#include <cstddef>\n"
  "inline constexpr std::size_t ${NAME}_SIZE = ${size};\n"
  "alignas(64) inline constexpr unsigned char ${NAME}[${size}] = {\n${bytes}\n};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
