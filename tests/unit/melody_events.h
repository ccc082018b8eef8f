#pragma once

// A melody written compactly for the tests: a note letter of the font is a
// note, "/" a bar line, any other character words of its own. End follows.

#include "melody/melody_sink.h"

#include <string_view>

inline void Play(MelodySink& sink, std::string_view melody) {
  constexpr std::string_view NoteLetters = "defgahklmnDEFGAHKLMN";
  for (char c : melody) {
    if (c == '/') {
      sink.BarLine();
    } else if (NoteLetters.find(c) != std::string_view::npos) {
      sink.Note(c);
    } else {
      sink.Words(std::string_view(&c, 1));
    }
  }
  sink.End();
}
