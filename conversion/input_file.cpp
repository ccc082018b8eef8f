/*
 * Defines the input channel; its byte-order-mark skip is checked at once.
 */
#include "conversion/input_file.h"

TextChannel InputFile;
std::uint64_t InputLineBreaks = 0;

void SkipInputByteOrderMark() {
  SkipByteOrderMark(InputFile);
  CheckIo();
}
