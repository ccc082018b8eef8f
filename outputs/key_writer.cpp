#include "outputs/key_writer.h"

#include "channels/checked_io.h"

void KeyWriter::Write(std::string_view bytes) { WriteChecked(file_, bytes); }

void KeyWriter::Put(std::string_view slashNotation) {
  if (notation_ == MorseNotation::Slashes) {
    Write(slashNotation);
    if (!slashNotation.empty()) {
      lineEnded_ = slashNotation.back() == '\n';
    }
    return;
  }
  for (char byte : slashNotation) {
    if (byte == '/') {
      WriteLetter();
      ++slashes_;
    } else if (byte == '\n') {
      WriteLetter();
      lineBreak_ = true;
    } else {
      letter_.push_back(byte);
    }
  }
}

// Where a word's end is a line break or the end of the key, it stands for
// itself; with sentence marks, each word's end is a " /" of its own.
void KeyWriter::WriteSentenceMarks(unsigned words) {
  if (words > 1) {
    for (unsigned k = 0; k < words; ++k) {
      Write(" /");
    }
  }
}

// One "/" ends a letter, two a word, and each further one marks a sentence.
void KeyWriter::WriteGap() {
  const unsigned words = slashes_ > 1 ? slashes_ - 1 : 0;
  if (notation_ == MorseNotation::Spaces) {
    if (words == 0) {
      Write(" ");
    } else if (lineBreak_) {
      WriteSentenceMarks(words);
      Write("\n");
    } else {
      Write(" / ");
      for (unsigned k = 1; k < words; ++k) {
        Write("/ ");
      }
    }
  } else {
    for (unsigned k = 0; k < words; ++k) {
      Write("\n");
    }
  }
}

void KeyWriter::WriteLetter() {
  if (letter_.empty()) {
    return;
  }
  if (anyLetter_) {
    WriteGap();
  }
  Write(letter_);
  if (notation_ == MorseNotation::Lines) {
    Write("\n");
  }
  letter_.clear();
  slashes_ = 0;
  lineBreak_ = false;
  anyLetter_ = true;
}

// A word's end at the end says nothing; the sentence marks after it stay.
void KeyWriter::Finish() {
  WriteLetter();
  const unsigned words = slashes_ > 1 ? slashes_ - 1 : 0;
  if (notation_ == MorseNotation::Spaces) {
    WriteSentenceMarks(words);
  } else if (notation_ == MorseNotation::Lines && words > 1) {
    Write(std::string(words, '\n'));
  }
  if (notation_ == MorseNotation::Spaces || (notation_ == MorseNotation::Slashes && !lineEnded_)) {
    Write("\n");
  }
}
