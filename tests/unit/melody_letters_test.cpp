// The letters of a melody read back: a bar of notes is a letter whose
// notes are dots and dashes by their values against each other, whatever
// the ticks; without bars the breath after each letter's last note tells
// the letters; what cannot be read is refused with a line that names the
// bar.

#include "inputs/melody_letters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A melody written out in its own small language: per bar, "." an eighth
// and "-" a half of `quarter` ticks a quarter, each sounding for
// `sounded` eighths of its value; "w" words in the bar; "|" ends a bar.
struct Sketch {
  // Must be even for a dot to be a whole number of ticks: 480 gives a dot of 240 and a dash of
  // 960.
  std::uint64_t quarter = 480;
  // Applies to the notes inside a letter; at 7 a dot sounds for 210 of its 240 ticks. The last
  // note before a "|" sounds for half its value instead.
  std::uint64_t soundedEighths = 7;
  // When false no bar starts are recorded, but "|" still shortens the note before it and an empty
  // bar still adds its silence.
  bool withBars = true;
  // When true each note ends exactly where its value does, without any breath, and the melody says
  // so.
  bool endsAreValues = false;
};

// With the default sketch ".-|" becomes a note from 0 to 210 and one from 240 to 720, a bar start
// at 0 and an end at 1200. Signs after the last "|" would get no bar start.
TimedMelody MelodyOf(const std::string& bars, Sketch sketch = {}) {
  TimedMelody melody;
  melody.quarter = sketch.quarter;
  melody.endsAreValues = sketch.endsAreValues;
  std::uint64_t tick = 0;
  std::uint64_t barStart = 0;
  int key = 62;
  bool barEmpty = true;
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const char sign = bars[k];
    if (sign == '|') {
      if (barEmpty) {
        // A bar without notes lasts a half note. Words do not count as notes, so a bar of "w"
        // alone gets this silence too.
        tick += 2 * sketch.quarter;
      }
      if (sketch.withBars) {
        melody.barStarts.push_back(barStart);
      }
      barStart = tick;
      barEmpty = true;
      continue;
    }
    if (sign == 'w') {
      // Words take no time: they stand at the current tick and leave it unchanged.
      melody.words.push_back({tick, ","});
      continue;
    }
    const std::uint64_t value = sign == '.' ? sketch.quarter / 2 : 2 * sketch.quarter;
    const bool last = k + 1 < bars.size() && bars[k + 1] == '|';
    // Multiplied before dividing, so the eighths are not lost to rounding.
    const std::uint64_t sounded =
        sketch.endsAreValues ? value : value * (last ? 4 : sketch.soundedEighths) / 8;
    melody.notes.push_back({tick, tick + sounded, key});
    // The key changes from note to note whatever the sign, so the pitch says nothing about dot or
    // dash.
    key = key == 62 ? 77 : 62;
    tick += value;
    barEmpty = false;
  }
  melody.end = tick;
  return melody;
}

struct LettersCase {
  std::string name;
  TimedMelody melody;
  // The bars' Morse, or the refusal's line.
  std::string morse;
  // Decides which way the test goes. An empty Morse cannot do that, since it is a valid result for
  // a melody of rest alone.
  std::string refusal;
};

void PrintTo(const LettersCase& lettersCase, std::ostream* stream) { *stream << lettersCase.name; }

class LettersTest : public ::testing::TestWithParam<LettersCase> {};

TEST_P(LettersTest, ReadsTheBarsOrRefuses) {
  const LettersCase& c = GetParam();
  if (!c.refusal.empty()) {
    try {
      LettersOf(c.melody);
      // Reached only if nothing was thrown; the melody is read again to show what came out.
      FAIL() << "read as " << SlashMorseOf(LettersOf(c.melody));
    } catch (const MelodyFileRefused& refusal) {
      EXPECT_EQ(refusal.what(), c.refusal);
    }
    return;
  }
  EXPECT_EQ(SlashMorseOf(LettersOf(c.melody)), c.morse);
}

std::string Repeated(const std::string& bars, int times) {
  std::string repeated;
  for (int k = 0; k < times; ++k) {
    repeated += bars;
  }
  return repeated;
}

TimedMelody WithChord() {
  TimedMelody melody = MelodyOf(".-|");
  // Starts together with the first note but lies below it, 50 against 62, so it must drop out.
  // Being added last, it also leaves the notes out of order in time.
  melody.notes.push_back({0, 100, 50});
  return melody;
}

TimedMelody Jittered() {
  TimedMelody melody = MelodyOf("..-|-.|...|--|w|.|");
  // One shift for each of the eleven notes; a longer melody would read past the end. The longest
  // dot becomes 270 ticks and the shortest dash 510, so the two stay apart, though the first dot
  // now runs 30 ticks into the second.
  const std::int64_t shifts[] = {60, -60, 30, -45, 0, 55, -20, 10, -60, 40, 25};
  for (std::size_t k = 0; k < melody.notes.size(); ++k) {
    melody.notes[k].end =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(melody.notes[k].end) + shifts[k]);
  }
  return melody;
}

TimedMelody Legato() {
  TimedMelody melody = MelodyOf("...|---|..-.|", {480, 8, false});
  // Every note but the last is drawn out to the start of the next, which removes each breath; with
  // no bars either, nothing marks the letters.
  for (std::size_t k = 0; k + 1 < melody.notes.size(); ++k) {
    melody.notes[k].end = melody.notes[k + 1].start;
  }
  return melody;
}

// Each bar gives its content and a "/", an empty bar the "/" alone: ".-|-...||.|" reads as
// ".-/-...//./". The refusals go just past the limits, with ten notes against 9 and 49 letters
// against 48.
INSTANTIATE_TEST_SUITE_P(
    Melodies, LettersTest,
    ::testing::Values(
        LettersCase{"Letters", MelodyOf(".-|-...||.|"), ".-/-...//./", ""},
        LettersCase{"SentenceMarkAndWords", MelodyOf(".-||||w|-|"), ".-////,/-/", ""},
        LettersCase{"OtherDivision", MelodyOf(".-|-...||", {96}), ".-/-...//", ""},
        LettersCase{"ScoreValues", MelodyOf(".-|---||", {480, 8, true, true}), ".-/---//", ""},
        LettersCase{"Staccato", MelodyOf(".-|--.||", {480, 2}), ".-/--.//", ""},
        LettersCase{"JitteredLengths", Jittered(), "..-/-./.../--/,/./", ""},
        // Where every note has one length, the quarter note tells which.
        LettersCase{"OnlyDashes", MelodyOf("-|---|--||"), "-/---/--//", ""},
        LettersCase{"OnlyDots", MelodyOf(".|...|....||", {960}), "./.../....//", ""},
        LettersCase{"ChordReadAsItsTopNote", WithChord(), ".-/", ""},
        LettersCase{"BreathTellsTheLetters", MelodyOf("...|---||.-.|", {480, 7, false}),
                    ".../---//.-./", ""},
        LettersCase{"BreathWithWordsInTheSilence", MelodyOf("..|w||-|", {480, 7, false}),
                    "../,//-/", ""},
        LettersCase{"EmptyTextsOneRest", MelodyOf("|"), "", ""},
        LettersCase{"WordsThatReadAsSigns",
                    [] {
                      TimedMelody melody = MelodyOf("w|");
                      // The "/" in this text would look like the end of a letter in the Morse, so
                      // the whole text comes back as a single "?".
                      melody.words.front().text = "a/b";
                      return melody;
                    }(),
                    "?/", ""},
        LettersCase{"TenNotes", MelodyOf(".-|..........|"), "",
                    "bar 2: a letter of more than 9 notes"},
        LettersCase{"WordOf49Letters", MelodyOf(Repeated(".|", 49)), "",
                    "bar 49: a word of more than 48 letters"},
        LettersCase{"NoGapsNoBars", Legato(), "",
                    "the melody shows neither bars nor a breath after each letter: its letters "
                    "cannot be told apart"}),
    [](const ::testing::TestParamInfo<LettersCase>& param) { return param.param.name; });

TEST(PlaceOfBarTest, NamesABarOrTheTimeOfARecording) {
  EXPECT_EQ(PlaceText(PlaceOfBar(11, 999, 0)), "bar 12");
  EXPECT_EQ(PlaceText(PlaceOfBar(3, 44100 * 42 + 22050, 44100)), "0:42.5");
  EXPECT_EQ(PlaceText(PlaceOfBar(0, 0, 44100)), "0:00.0");
  EXPECT_EQ(PlaceText(PlaceOfBar(7, 61250, 1000)), "1:01.2");
}

TEST(PlaceOfBarTest, RefusesARecordingsBarByItsTime) {
  TimedMelody melody = MelodyOf(".-|..........|", {480, 7, false});
  // The first letter takes 240 and 960 ticks, so the refused one starts at 1200, which at 960
  // ticks a second is 1.25 seconds.
  melody.ticksASecond = 960;
  try {
    LettersOf(melody);
    FAIL() << "a letter of ten notes read";
  } catch (const MelodyFileRefused& refusal) {
    // what() gives a plain character pointer, so the text has to be compared and not the address.
    EXPECT_STREQ(refusal.what(), "0:01.2: a letter of more than 9 notes");
  }
}

// The octave is the key divided by 12, less one: 62 is 5 times 12 and 2 over, hence D4. Key 0
// therefore falls in octave -1, and a black key is named as a sharp.
TEST(KeyNameTest, NamesTheKeysAsAScoreDoes) {
  EXPECT_EQ(KeyName(62), "D4");
  EXPECT_EQ(KeyName(77), "F5");
  EXPECT_EQ(KeyName(61), "C#4");
  EXPECT_EQ(KeyName(60), "C4");
  EXPECT_EQ(KeyName(0), "C-1");
}

} // namespace
