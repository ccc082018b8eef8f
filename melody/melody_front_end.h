#pragma once

// The melody of a run as the conversion hands it on, note by note, word by
// word and "/" by "/", turned into bars for every melody output of the run:
// the one place of the bar rules. A bar that holds no note (the "/" that
// ends a word, the one a full stop leaves, a bar of words only) holds a half
// rest; a bar still open at the end is closed; a melody with no bar at all
// (an empty or blank text) is one bar holding a half rest.
//
// The beams are decided here too: the eighths next to each other in a bar
// (a letter's dots) are beamed together, at most MostBeamed in a group (a
// longer run, which no letter has, is cut so that no eighth of it stands
// alone: a notation program would beam a lone one with its neighbours), and
// all the stems of a group go the way that its note farthest from the middle
// line wants; a lone eighth and a half note have their stem of their own,
// down from the middle line up, and up below it. A group is handed on once
// it is complete.

#include "melody/melody_sink.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

class MelodyFrontEnd {
public:
  static constexpr std::size_t Capacity = 4;
  static constexpr std::size_t MostBeamed = 8;

  // A sink past the capacity is refused (std::out_of_range), never written
  // past the end.
  void Add(MelodySink& sink) {
    sinks_.at(count_) = &sink;
    ++count_;
  }
  bool Empty() const { return count_ == 0; }

  void Note(MelodyNote note);
  void Words(std::string_view text);
  // A "/" of the notes: the end of the bar.
  void BarLine();
  // A line break of the text, between two words.
  void LineBreak();
  void End();

private:
  std::span<MelodySink* const> Sinks() const { return {sinks_.data(), count_}; }
  void PassOn(MelodyNote note);
  // Hands on the first `count` eighths waiting for their group, as one
  // group.
  void EndGroup(std::size_t count);
  void EndGroup() { EndGroup(grouped_); }

  std::array<MelodySink*, Capacity> sinks_{};
  std::size_t count_ = 0;
  bool barOpen_ = false;
  bool barHasNote_ = false;
  bool anyBar_ = false;
  std::array<MelodyNote, MostBeamed> group_{};
  std::size_t grouped_ = 0;
};
