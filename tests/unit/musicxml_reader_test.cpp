// The MusicXML reader: our own scores read back as the melody that made
// them, small scores of what other programs write (voices, chords, ties,
// grace notes, changing divisions), and the scores it refuses, each with
// its whole failure line.

#include "inputs/musicxml_reader.h"
#include "melody/musicxml_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The melody in one line: "q2 bars 0,4 end 8 notes 0-1:62 1-5:64 words 4:,".
std::string Described(const TimedMelody& melody) {
  // Ticks a quarter come first: the bar starts, the end, the notes and the words after it all
  // count in this unit.
  std::string text = "q" + std::to_string(melody.quarter) + " bars ";
  // Commas stand between bar starts, none before the first. A melody without a bar leaves two
  // blanks before "end", which the case without a measure spells out.
  for (std::size_t k = 0; k < melody.barStarts.size(); ++k) {
    text += (k == 0 ? "" : ",") + std::to_string(melody.barStarts[k]);
  }
  text += " end " + std::to_string(melody.end) + " notes";
  // Notes keep the order the melody holds them in, unsorted, so a comparison checks the reader's
  // order as well as its times.
  for (const TimedNote& note : melody.notes) {
    text += " " + std::to_string(note.start) + "-" + std::to_string(note.end) + ":" +
            std::to_string(note.key);
  }
  // The words part is left out when there are none, so an expected line without it also claims
  // that no words were read.
  if (!melody.words.empty()) {
    text += " words";
    for (const TimedWords& words : melody.words) {
      text += " " + std::to_string(words.at) + ":" + words.text;
    }
  }
  return text;
}

// What the writer's melody is, worked out from its letters: an eighth
// lasts one tick, a half note four, a bar without a note a half rest.
std::string MelodyOfLetters(std::string_view letters) {
  // MIDI keys in the order of the letters "defgahklmn" searched below: d is 62 (D4), h is 71 (B4),
  // k is 72 (C5). The two lists must stay in step, as the place found in one indexes the other.
  constexpr int Keys[] = {62, 64, 65, 67, 69, 71, 72, 74, 76, 77};
  TimedMelody melody;
  // Two ticks a quarter, the divisions the writer puts in its scores; with another value here no
  // time below would match.
  melody.quarter = 2;
  std::uint64_t now = 0;
  bool barOpen = false;
  bool barHasNote = false;
  // Ends the open bar. A bar that got no note moves on by four ticks, the half rest written for
  // it; a bar with notes has moved already.
  const auto closeBar = [&] {
    if (!barHasNote) {
      now += 4;
    }
    barOpen = barHasNote = false;
  };
  for (char c : letters) {
    // A line break takes no time and opens no bar, so in "ha/|/" the bar after the break opens at
    // its "/".
    if (c == '|') {
      continue;
    }
    // A bar starts with whatever comes first in it, be it a note, words or its own bar line. For
    // "d/E/,/" the bars start at 0, 1 and 5, and the melody ends at 9.
    if (!barOpen) {
      melody.barStarts.push_back(now);
      barOpen = true;
    }
    if (c == '/') {
      // Setting bit 0x20 turns a capital into its small letter, so "D" and "d" find the same
      // degree; the signs used as words find none.
      closeBar();
    } else if (const std::size_t degree = std::string_view("defgahklmn").find(c | 0x20);
               degree != std::string_view::npos) {
      // Capitals come before 'a' in ASCII, so they get the four ticks of a half note.
      const std::uint64_t length = c >= 'a' ? 1 : 4;
      melody.notes.push_back({now, now + length, Keys[degree]});
      now += length;
      barHasNote = true;
    } else {
      // Words take no time and do not count as a note: a bar holding words alone still closes with
      // its half rest.
      melody.words.push_back({now, std::string(1, c)});
    }
  }
  // Closes what the last bar line left open, as the "l" of "kkkkkkkkkkkk/l", whose bar runs from
  // 12 to 13. The empty melody gets one bar of a half rest, "q2 bars 0 end 4 notes", while "dEf/"
  // is closed already and gains nothing.
  if (barOpen || melody.barStarts.empty()) {
    if (!barOpen) {
      melody.barStarts.push_back(now);
    }
    closeBar();
  }
  melody.end = now;
  return Described(melody);
}

TEST(MusicXmlReader, ReadsOurOwnScoresAsTheMelodyThatMadeThem) {
  // The empty melody, bars with notes, with words alone and with nothing, breaks between bars, the
  // five characters XML writes as references, and a last bar without its bar line.
  const std::vector<std::string_view> melodies = {
      "", "dEf/", "d/E/,/fgahklmn/DEFGAHKLMN/", "ha/|/!/&/</>/\"/'/|hhh/NN/", "kkkkkkkkkkkk/l",
  };
  for (std::string_view letters : melodies) {
    MemoryTarget target;
    // The title holds markup characters on purpose: unescaped they would break the XML, and
    // nothing of the heading may turn up in the melody.
    MusicXmlWriter writer(target, {90, 74, "A <title> & more"});
    Play(writer, letters);
    // The expected side comes from the letters without touching the writer or the reader, so a
    // mistake the two share does not cancel out.
    EXPECT_EQ(Described(ReadMusicXml(target.Bytes())), MelodyOfLetters(letters)) << letters;
  }
}

std::string Score(std::string_view measures) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n"
         "<part id=\"P1\">\n" +
         std::string(measures) + "\n</part>\n</score-partwise>\n";
}

// "C#4", "Bb3", "G9": a step, its alter and its octave.
std::string Pitch(std::string_view name) {
  // The step is copied unchecked, which lets a refused case ask for "H4".
  std::string pitch = "<pitch><step>" + std::string(1, name[0]) + "</step>";
  // In "C4" the second character is the octave, so neither branch is taken and no alter is
  // written.
  if (name[1] == '#') {
    pitch += "<alter>1</alter>";
  } else if (name[1] == 'b') {
    pitch += "<alter>-1</alter>";
  }
  // The octave is the last character alone; an octave of two digits has to be spelled out by hand,
  // as the refused 10 is.
  return pitch + "<octave>" + std::string(name.substr(name.size() - 1)) + "</octave></pitch>";
}

// What goes in `before` stands ahead of the pitch, as <chord/> and <cue/> do, and `after` follows
// the duration, where ties and the voice belong in MusicXML.
std::string Note(std::string_view pitch, int duration, std::string_view before = "",
                 std::string_view after = "") {
  return "<note>" + std::string(before) + Pitch(pitch) + "<duration>" + std::to_string(duration) +
         "</duration>" + std::string(after) + "</note>";
}

std::string Rest(int duration, std::string_view after = "") {
  return "<note><rest/><duration>" + std::to_string(duration) + "</duration>" + std::string(after) +
         "</note>";
}

std::string Measure(std::string_view content) {
  return "<measure>" + std::string(content) + "</measure>\n";
}

std::string Divisions(int divisions) {
  return "<attributes><divisions>" + std::to_string(divisions) + "</divisions></attributes>";
}

// The text goes in unescaped, so that a case can pass references such as "&amp;lt;" for the reader
// to decode.
std::string Words(std::string_view text) {
  return "<direction><direction-type><words>" + std::string(text) +
         "</words></direction-type></direction>";
}

// Moves the score's time back within its measure, in the divisions in force, so that further notes
// can sound beside those already written.
std::string Backup(int duration) {
  return "<backup><duration>" + std::to_string(duration) + "</duration></backup>";
}

std::string Forward(int duration) {
  return "<forward><duration>" + std::to_string(duration) + "</duration></forward>";
}

// The case's name for a failure, the measures that go inside Score's part, and the melody expected
// in the form Described gives.
struct ScoreCase {
  const char* what;
  std::string measures;
  std::string melody;
};

// A key is 12 for each octave above -1, plus the step and its alter: Bb3 is 48 + 11 - 1 = 58, G9
// is 127, the highest key. E4 altered by -0.5 goes from 64 down to 63, and an unpitched note is 60
// whatever its display step. Time moves by a chord's first note alone: after C4 for 2, chord notes
// of 2 and 1 leave D4 starting at 2, and F4, 3 long beside D4, sounds to 5 though the melody ends
// at 3.
TEST(MusicXmlReader, ReadsTheNotesTheBarsAndTheWordsOfAScore) {
  const std::string voice2 = "<voice>2</voice>";
  // The voice of the first note is kept, and other voices move time without adding notes. A note
  // without a voice is not of voice 2. A measure lasts to the furthest point reached: after C4,
  // D4, back 4, on 1, E4, back 2 and on 3, time stands at 3 but the end is 4. A tie joins a note
  // of the same key ending where the new one starts: C4 of 2, 1 and 1 ticks becomes 0-4, while
  // with a note of voice 2 between them the two stay apart.
  const std::vector<ScoreCase> cases = {
      {"the keys of steps, alters and octaves",
       Measure(Divisions(1) + Note("C4", 1) + Note("C#4", 1) + Note("Bb3", 1) + Note("C0", 1) +
               Note("G9", 1) + Note("B4", 1, "", "") +
               "<note><pitch><step>E</step><alter>-0.5</alter><octave>4</octave></pitch>"
               "<duration>1</duration></note>"
               "<note><pitch> <step> F </step> <alter> 2 </alter> <octave> 4 </octave> </pitch>"
               "<duration> 1 </duration></note>"
               "<note><unpitched><display-step>E</display-step><display-octave>4</display-octave>"
               "</unpitched><duration>1</duration></note>"),
       "q1 bars 0 end 9 notes 0-1:60 1-2:61 2-3:58 3-4:12 4-5:127 5-6:71 6-7:63 7-8:67 8-9:60"},
      {"rests, and the measures they fill",
       Measure(Divisions(2) + Rest(4) + Note("D4", 1) + Rest(1)) +
           Measure(Rest(4, "<voice>1</voice>")) + Measure("") + Measure(Note("E4", 4)),
       "q2 bars 0,6,10,10 end 14 notes 4-5:62 10-14:64"},
      {"a chord, each note from the chord's start",
       Measure(Divisions(2) + Note("C4", 2) + Note("E4", 2, "<chord/>") +
               Note("G4", 1, "<chord/>") + Note("D4", 1) + Note("F4", 3, "<chord/>")),
       "q2 bars 0 end 3 notes 0-2:60 0-2:64 0-1:67 2-3:62 2-5:65"},
      {"grace notes left out",
       Measure(Divisions(2) + "<note><grace/>" + Pitch("A4") + "</note>" + Note("C4", 2) +
               "<note><grace slash=\"yes\"/><chord/>" + Pitch("B4") + "</note>" + Note("D4", 2)),
       "q2 bars 0 end 4 notes 0-2:60 2-4:62"},
      {"a cue note as a rest", Measure(Divisions(2) + Note("C4", 2, "<cue/>") + Note("D4", 2)),
       "q2 bars 0 end 4 notes 2-4:62"},
      {"a second voice moves no note",
       Measure(Divisions(2) + Note("C4", 2, "", "<voice>1</voice>") +
               Note("D4", 2, "", "<voice>1</voice>") + Backup(4) + Note("A3", 3, "", voice2) +
               Forward(1) + Words("x")) +
           Measure(Note("E4", 4, "", "<voice>1</voice>") + Backup(4) + Rest(2, voice2) +
                   Note("B3", 2, "", voice2)),
       "q2 bars 0,4 end 8 notes 0-2:60 2-4:62 4-8:64 words 4:x"},
      {"the voice of the first note kept",
       Measure(Divisions(2) + Rest(2, voice2) + Note("C4", 2, "", voice2) + Backup(4) +
               Note("D4", 4, "", "<voice>1</voice>") + Backup(4) + Note("E4", 4)),
       "q2 bars 0 end 4 notes 2-4:60"},
      {"notes of the voice after a backup, in the order of their start",
       Measure(Divisions(2) + Note("C4", 2) + Note("D4", 2) + Backup(4) + Forward(1) +
               Note("E4", 1) + Backup(2) + Words("a") + Forward(3) + Words("b")),
       "q2 bars 0 end 4 notes 0-2:60 1-2:64 2-4:62 words 0:a 3:b"},
      {"a backup past the measure's start stops there",
       Measure(Divisions(2) + Note("C4", 1)) + Measure(Note("D4", 1) + Backup(5) + Note("E4", 1)),
       "q2 bars 0,1 end 2 notes 0-1:60 1-2:62 1-2:64"},
      {"a forward past the notes ends the measure later",
       Measure(Divisions(2) + Note("C4", 1) + Forward(3)) + Measure(Note("D4", 1)),
       "q2 bars 0,4 end 5 notes 0-1:60 4-5:62"},
      {"ties across bars and in chords",
       Measure(Divisions(2) + Note("C4", 2, "", "<tie type=\"start\"/>") +
               Note("E4", 2, "<chord/>", "<tie type=\"start\"/>")) +
           Measure(Note("C4", 1, "", "<tie type=\"stop\"/><tie type=\"start\"/>") +
                   Note("E4", 1, "<chord/>", "<tie type=\"stop\"/>")) +
           Measure(Note("C4", 1, "", "<tie type=\"stop\"/>")),
       "q2 bars 0,2,3 end 4 notes 0-4:60 0-3:64"},
      {"a tie from nothing, from another key or over a rest starts a note",
       Measure(Divisions(2) + Note("C4", 1, "", "<tie type=\"stop\"/>") +
               Note("D4", 1, "", "<tie type=\"stop\"/>") + Rest(1) +
               Note("D4", 1, "", "<tie type=\"stop\"/>")),
       "q2 bars 0 end 4 notes 0-1:60 1-2:62 3-4:62"},
      {"a tie in another voice joins nothing",
       Measure(Divisions(2) + Note("C4", 1) + Note("C4", 1, "", voice2) +
               Note("C4", 1, "", "<tie type=\"stop\"/>")),
       "q2 bars 0 end 3 notes 0-1:60 2-3:60"},
      {"words: references decoded, several in a direction, empty ones left out",
       Measure(Divisions(2) + Words("&lt;a&gt; &amp;&#x20AC;") + Note("C4", 1) +
               "<direction placement=\"above\"><direction-type><words relative-y=\"20\">b</words>"
               "<words/><words><![CDATA[<c>]]></words></direction-type><sound tempo=\"60\"/>"
               "</direction>" +
               Words("")),
       "q2 bars 0 end 1 notes 0-1:60 words 0:<a> &\xE2\x82\xAC 1:b 1:<c>"},
      {"a change of divisions counts every time in one unit",
       Measure(Divisions(2) + Note("C4", 1) + Words("a")) +
           Measure(Divisions(3) + Note("D4", 1) + Divisions(3) + Note("E4", 1)) +
           Measure(Divisions(6) + Note("F4", 1)) + Measure(Divisions(4) + Note("G4", 1)),
       "q12 bars 0,6,14,16 end 19 notes 0-6:60 6-10:62 10-14:64 14-16:65 16-19:67 words 6:a"},
      {"whole numbers with a fraction of zeros",
       Measure("<attributes><divisions>2.0</divisions></attributes>" +
               std::string("<note><pitch><step>C</step><octave>4.</octave></pitch>") +
               "<duration>3.00</duration></note>" + Note("D4", 0) + Note("E4", 2048)),
       "q2 bars 0 end 2051 notes 0-3:60 3-3:62 3-2051:64"},
      {"what other programs add, read over",
       Measure("<print><system-layout><system-margins><left-margin>0.00</left-margin>"
               "</system-margins></system-layout></print>" +
               Divisions(2) +
               "<note default-x=\"43.20\" default-y=\"-45.00\"><pitch><step>D</step>"
               "<octave>4</octave></pitch><duration>1</duration><voice>1</voice>"
               "<type>eighth</type><stem>up</stem><beam number=\"1\">begin</beam>"
               "<notations><tied type=\"start\"/></notations>"
               "<lyric><text>la</text></lyric></note>"
               "<harmony><root><root-step>C</root-step></root></harmony>"
               "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>") +
           "<measure number=\"2\" width=\"60.01\" implicit=\"yes\"><print new-system=\"yes\"/>" +
           Note("D4", 1) + "</measure>",
       "q2 bars 0,1 end 2 notes 0-1:62 1-2:62"},
      {"no measure", "", "q480 bars  end 0 notes"},
  };
  // Divisions of 2, 3, 6 and 4 meet in a unit of 12 ticks a quarter, so one division lasts 6, 4, 2
  // and 3 ticks: the bars start at 0, 6, 14 and 16, and the end is 19. A duration of 2048 at 2
  // divisions is exactly the 1024 quarters allowed. With no divisions at all the quarter is 480.
  for (const ScoreCase& score : cases) {
    // A refusal is caught for each case, so it is reported with its reason and the cases after it
    // still run.
    try {
      EXPECT_EQ(Described(ReadMusicXml(Score(score.measures))), score.melody) << score.what;
    } catch (const MelodyFileRefused& refused) {
      ADD_FAILURE() << score.what << ": " << refused.what();
    }
  }
}

// The second part has divisions of 3, a longer note and words of its own: reading any of it would
// change the unit, the end or the words of the expected line.
TEST(MusicXmlReader, ReadsTheFirstPartAlone) {
  const std::string score =
      "<score-partwise><part-list/><part id=\"P1\">" +
      Measure(Divisions(2) + Note("C4", 1) + Words("a")) + "</part><part id=\"P2\">" +
      Measure(Divisions(3) + Note("D4", 9) + Words("b")) + "</part></score-partwise>";
  EXPECT_EQ(Described(ReadMusicXml(score)), "q2 bars 0 end 1 notes 0-1:60 words 1:a");
  // A UTF-8 byte order mark ahead of the root changes nothing in the melody.
  EXPECT_EQ(Described(ReadMusicXml("\xEF\xBB\xBF" + score)), Described(ReadMusicXml(score)));
}

// The whole document, since some cases have no partwise root to wrap measures in, and the complete
// text of the refusal.
struct RefusedCase {
  std::string score;
  std::string line;
};

TEST(MusicXmlReader, RefusesWhatIsNoScoreOrPastItsLimits) {
  // Limits are tried one step past: 2049 ticks at 2 divisions is over 1024 quarters, G#9 would be
  // key 128, and C0 lowered by 13 would be -1. Divisions of 1048576 and then 3 are each allowed,
  // but their common unit, 3145728, is not. A duration of 0 still needs divisions before it. A
  // line break added between measures or before a note moves the reported line on by one, to 6 and
  // to 5.
  const std::vector<RefusedCase> cases = {
      {"<score-timewise><measure/></score-timewise>",
       "the score is timewise: only partwise MusicXML scores are read"},
      {"<opus/>", "the file is no partwise MusicXML score"},
      {"<score-partwise><part-list/></score-partwise>", "the score holds no part"},
      {std::string("MThd\0\0\0\6", 8),
       "the score's XML is broken at line 1: a control character, which XML does not allow"},
      {Score(Measure(Note("C4", 1))), "the score's duration at line 4 comes before the divisions"},
      {Score(Measure(Backup(0) + Divisions(1))),
       "the score's duration at line 4 comes before the divisions"},
      {Score(Measure(Divisions(2)) + "\n" +
             Measure("<note><rest/><duration>1.5</duration></note>")),
       "the score's duration at line 6 is no whole number"},
      {Score(Measure(Divisions(2) + Rest(-1))),
       "the score's duration at line 4 is no whole number"},
      {Score(Measure(Divisions(2) + "<note><rest/><duration>x</duration></note>")),
       "the score's duration at line 4 is no whole number"},
      {Score(Measure(Divisions(2) + "<note><rest/><duration/></note>")),
       "the score's duration at line 4 is no whole number"},
      {Score(
           Measure(Divisions(2) + "<note><rest/><duration>99999999999999999999</duration></note>")),
       "the score's duration at line 4 is no whole number"},
      {Score(Measure(Divisions(2) + Rest(2049))),
       "the score's duration at line 4 is longer than 1024 quarter notes"},
      {Score(Measure(Divisions(2) + Forward(2049))),
       "the score's duration at line 4 is longer than 1024 quarter notes"},
      {Score(Measure(Divisions(0))),
       "the score's divisions at line 4 are no whole number from 1 to 1048576"},
      {Score(Measure(Divisions(1048577))),
       "the score's divisions at line 4 are no whole number from 1 to 1048576"},
      {Score(Measure("<attributes><divisions>-2</divisions></attributes>")),
       "the score's divisions at line 4 are no whole number from 1 to 1048576"},
      {Score(Measure(Divisions(1048576)) + Measure(Divisions(3))),
       "the score's divisions at line 5 change past a common unit of 1048576 ticks a quarter"},
      {Score(Measure(Divisions(2) + "\n<note>" + Pitch("C4") + "</note>")),
       "the score's note at line 5 has no duration"},
      {Score(Measure(Divisions(2) + "<backup/>")), "the score's backup at line 4 has no duration"},
      {Score(Measure(Divisions(2) + "<forward><voice>1</voice></forward>")),
       "the score's forward at line 4 has no duration"},
      {Score(Measure(Divisions(2) + Note("H4", 1))),
       "the score's pitch at line 4 has a step that is no letter from A to G"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>c</step><octave>4</octave></pitch>"
                                    "<duration>1</duration></note>")),
       "the score's pitch at line 4 has a step that is no letter from A to G"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>C</step><alter>x</alter><octave>4</octave>"
                                    "</pitch><duration>1</duration></note>")),
       "the score's pitch at line 4 has an alter that is no number of semitones"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>C</step><alter>1234</alter>"
                                    "<octave>4</octave></pitch><duration>1</duration></note>")),
       "the score's pitch at line 4 has an alter that is no number of semitones"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>C</step><octave>10</octave></pitch>"
                                    "<duration>1</duration></note>")),
       "the score's pitch at line 4 has an octave that is no number from 0 to 9"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>C</step></pitch><duration>1</duration>"
                                    "</note>")),
       "the score's pitch at line 4 has no step or no octave"},
      {Score(Measure(Divisions(2) + Note("G#9", 1))),
       "the score's pitch at line 4 is past the MIDI keys"},
      {Score(Measure(Divisions(2) + "<note><pitch><step>C</step><alter>-13</alter>"
                                    "<octave>0</octave></pitch><duration>1</duration></note>")),
       "the score's pitch at line 4 is past the MIDI keys"},
      {Score(Measure(Divisions(2) + "<note><rest/><duration>1</duration>")),
       "the score's XML is broken at line 4: the end tag </measure> ends <note>"},
  };
  for (const RefusedCase& refused : cases) {
    try {
      // Reaching the next statement means the score was accepted; the failure then shows the
      // melody it was read as.
      const TimedMelody melody = ReadMusicXml(refused.score);
      ADD_FAILURE() << "read as " << Described(melody) << ": " << refused.score;
    } catch (const MelodyFileRefused& failure) {
      // The full text is compared, so the wording and the line reported are both part of what the
      // reader must keep.
      EXPECT_EQ(failure.what(), refused.line) << refused.score;
    }
  }
}

TEST(MusicXmlReader, RefusesAScoreLargerThanAMelodyFile) {
  std::string score = Score(Measure(Divisions(1) + Note("C4", 1)));
  // The same score passes while it is small, which leaves its size as the one reason for the
  // refusal below.
  EXPECT_NO_THROW(ReadMusicXml(score));
  // Blanks after the root's end tag are allowed in XML, so the padding keeps the document well
  // formed while taking it one byte past the limit.
  score.resize(MostMelodyFileBytes + 1, ' ');
  try {
    ReadMusicXml(score);
    ADD_FAILURE() << "read";
  } catch (const MelodyFileRefused& failure) {
    EXPECT_STREQ(failure.what(), "the score is larger than 16 MiB");
  }
}

} // namespace
