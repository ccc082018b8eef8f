#pragma once

// The key of a run: the text's Morse as the notes show it, in the notation
// that the run writes. It is put in the slash notation (each letter's code
// and its "/", one more "/" after each word, a line break where the text
// breaks its line) and written out in the notation chosen: letters apart
// by a blank and words by " / ", or one letter a line and a blank line
// between words; each further "/" of a sentence mark a further word's end.

#include "channels/text_channel.h"
#include "inputs/morse_notation.h"

#include <string>
#include <string_view>

class KeyWriter {
public:
  KeyWriter(TextChannel& file, MorseNotation notation) : file_(file), notation_(notation) {}

  // Bytes of the slash notation; every write is checked.
  void Put(std::string_view slashNotation);
  // After the last: the key ends with one line end.
  void Finish();

private:
  void Write(std::string_view bytes);
  // The gap before the letter that comes now: `slashes_` after the last.
  void WriteGap();
  void WriteLetter();
  void WriteSentenceMarks(unsigned words);

  TextChannel& file_;
  MorseNotation notation_;
  std::string letter_;
  unsigned slashes_ = 0;
  bool lineBreak_ = false;
  bool anyLetter_ = false;
  // Slashes: the Morse put so far ends with a line end, as a Morse text
  // read may.
  bool lineEnded_ = false;
};
