# Writes a C++ source that builds the bytes of the text font's outlines
# into the program, as text_font::Outlines().
# cmake -DOUTLINES=text_outlines.bin -DOUT=text_outlines.cpp -P embed_outlines.cmake
file(READ "${OUTLINES}" hex HEX)
# Sixteen bytes to a line.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUT}" "// Made by melody/embed_outlines.cmake from melody/text_outlines.bin: do not edit.
#include \"melody/text_font.h\"

namespace {

constexpr char Outlines[] = {
${bytes}};

} // namespace

std::string_view text_font::Outlines() { return {::Outlines, sizeof ::Outlines}; }
")
