#pragma once

// The melody as a Standard MIDI File: format 0, one track on the first
// channel, 480 ticks a quarter note, named by the title (or "Morse") and
// played by the heading's instrument. A bar of k eighths is a bar of k/8,
// an empty bar a half rest of silence in 4/8; a time signature opens each
// bar whose length differs from the bar before, and each passed-through
// character is a lyric at the start of its bar.
//
// Each note sounds for 7/8 of its value, so that repeated pitches stay
// apart, except a bar's last note, which sounds for half of it: the gap
// after a letter, an eighth's half at the least, is four times the gap
// inside it, so that the letter's end is heard even at tempo 400, while the
// note is still long enough to keep its pitch.

#include "channels/output_target.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MidiWriter : public MelodySink {
public:
  // A track chunk's length has 32 bits.
  static constexpr std::uint64_t MostTrackBytes = 0xFFFFFFFF;
  // A letter has at most nine notes. A bar is held until its bar line; a
  // note past this many is refused (std::out_of_range), never written past
  // the end.
  static constexpr std::size_t MostBarNotes = 32;

  // Writes the header, the track's name, the tempo and the instrument at
  // once. A melody whose track would pass `mostTrackBytes` (at most
  // MostTrackBytes) is refused.
  MidiWriter(OutputTarget& target, const ScoreHeading& heading,
             std::uint64_t mostTrackBytes = MostTrackBytes);

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  // A bar that holds no note is a half rest of silence anyway.
  void Rest() override {}
  void BarLine() override;
  void LineBreak() override {}
  void End() override;

private:
  void PutTrackEvent(std::string_view bytes);
  // The first event of a bar carries the silence before it.
  std::uint32_t TakePendingTicks();

  OutputTarget& target_;
  std::uint64_t trackLengthOffset_;
  std::uint64_t mostTrackBytes_;
  // The bytes of the track's events so far.
  std::uint64_t trackLength_ = 0;
  // The silence since the last event, to be carried by the next one: the
  // rests, and the unsounded part of the last note.
  std::uint32_t pendingTicks_ = 0;
  // The length of the last bar in eighths, 0 before the first.
  std::uint32_t barEighths_ = 0;
  std::array<MelodyNote, MostBarNotes> barNotes_{};
  std::size_t barNoteCount_ = 0;
  // The words of the open bar, each as a lyric event at delta time 0.
  std::string barLyrics_;
};
