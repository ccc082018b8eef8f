#pragma once

// A melody written compactly for the tests: a note letter of the font is a
// note, "/" a bar line, "|" a line break, any other character words of its
// own. End follows.
// The events go through the melody front-end, as the conversion's do.

#include "melody/melody_front_end.h"
#include "melody/melody_sink.h"
#include "melody/note_letter.h"

#include <string_view>

// The front-end over one sink, fed with the font's note letters.
class LetterMelody {
public:
  explicit LetterMelody(MelodySink& sink) { frontEnd_.Add(sink); }

  void Note(char letter) { frontEnd_.Note(*NoteOfLetter(letter)); }
  void Words(std::string_view text) { frontEnd_.Words(text); }
  void BarLine() { frontEnd_.BarLine(); }
  void LineBreak() { frontEnd_.LineBreak(); }
  void End() { frontEnd_.End(); }

private:
  MelodyFrontEnd frontEnd_;
};

inline void Play(MelodySink& sink, std::string_view melody) {
  LetterMelody events(sink);
  for (char c : melody) {
    if (c == '/') {
      events.BarLine();
    } else if (c == '|') {
      events.LineBreak();
    } else if (NoteOfLetter(c)) {
      events.Note(c);
    } else {
      events.Words(std::string_view(&c, 1));
    }
  }
  events.End();
}
