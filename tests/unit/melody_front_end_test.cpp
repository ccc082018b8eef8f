// The beams and stems that the melody front-end gives each note: the
// eighths next to each other in a bar beamed as one group, the stems of a
// group the way of its note farthest from the middle line (on a tie, of the
// majority of its notes off the line), a lone eighth and a half note with a
// stem of their own.

#include "melody/melody_sink.h"
#include "melody_events.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each note as its beam ('-' none, 'b' begin, 'c' continue, 'e' end) and its
// stem ('u' up, 'd' down), one blank after each.
class BeamRecorder final : public MelodySink {
public:
  void Note(MelodyNote note) override {
    marks += "-bce"[static_cast<int>(note.beam)];
    marks += note.stemDown ? 'd' : 'u';
    marks += ' ';
  }
  void Words(std::string_view) override {}
  void Rest() override {}
  void BarLine() override {}
  void LineBreak() override {}
  void End() override {}

  std::string marks;
};

TEST(MelodyFrontEnd, BeamsTheEighthsOfABarAndTurnsTheirStemsTogether) {
  const struct {
    const char* melody;
    const char* marks;
  } cases[] = {
      {"d/", "-u "},
      {"n/", "-d "},
      {"h/", "-d "}, // the middle line's note: down
      {"def/", "bu cu eu "},
      {"klm/", "bd cd ed "},
      // d is four steps below the middle line, m three above: up.
      {"dm/", "bu eu "},
      // e and n, both four steps away, one on each side: down, as engravers
      // set a tie of both.
      {"en/", "bd ed "},
      // g and l, two steps below and above, tie; two of the notes off the
      // middle line are below it, one above: up.
      {"ghla/", "bu cu cu eu "},
      // The same tie, two notes above and one below: down.
      {"gkl/", "bd cd ed "},
      // A half note ends the group and has its own stem.
      {"dAd/", "-u -u -u "},
      {"deNfg/", "bu eu -d bu eu "},
      // Each bar, and each passed-through character, ends a group.
      {"de/fg/", "bu eu bu eu "},
      {"d,d/", "-u -u "},
      // Nine in a row: a group of four, then one of five, none alone.
      {"defgahklm/", "bu cu cu eu bd cd cd cd ed "},
      // The melody's end closes its group.
      {"kl", "bd ed "},
  };
  for (const auto& c : cases) {
    BeamRecorder recorder;
    Play(recorder, c.melody);
    EXPECT_EQ(recorder.marks, c.marks) << c.melody;
  }
}

} // namespace
