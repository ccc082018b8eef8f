// The MusicXML score as text: the whole document of the empty melody, the
// measures of a small one, every note letter as its note, and the words as
// valid XML.

#include "melody/engraving.h"
#include "melody/musicxml_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Without a heading the defaults apply: a tempo of 120, which MeasuresOf searches for, and no
// title.
std::string ScoreOf(std::string_view melody, const ScoreHeading& heading = {}) {
  MemoryTarget target;
  MusicXmlWriter writer(target, heading);
  Play(writer, melody);
  return target.Bytes();
}

// What the part holds after the first measure's attributes and tempo.
std::string MeasuresOf(std::string_view melody) {
  const std::string score = ScoreOf(melody);
  // The tempo direction closes the head of the first measure. Its number is the default heading's,
  // so this text has to change along with that default.
  const std::string tempoEnd = "<sound tempo=\"120\"/></direction>\n";
  const std::size_t start = score.find(tempoEnd) + tempoEnd.size();
  // The cut begins inside the first measure and stops before the part's end tag. Expected texts
  // therefore lack the first <measure> tag but include the last </measure>.
  return score.substr(start, score.find("</part>") - start);
}

// Four divisions at two a quarter make a half. This rest fills a bar that has no note, with or
// without words.
const std::string HalfRest =
    "<note><rest/><duration>4</duration><voice>1</voice><type>half</type></note>\n";

// Stands in the last measure alone, after its notes and before its end tag.
const std::string FinalBarLine =
    "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n";

// Spells out an eighth as duration 1 and a half note as 4; the stem is passed in, so each test
// states the direction it expects.
std::string NoteElement(char step, int octave, bool half, bool stemDown) {
  return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
         "</octave></pitch><duration>" + (half ? "4" : "1") + "</duration><voice>1</voice><type>" +
         (half ? "half" : "eighth") + "</type><stem>" + (stemDown ? "down" : "up") +
         "</stem></note>\n";
}

// The text goes in as it is: a caller expecting an escaped character passes the reference itself.
std::string WordsElement(const std::string& text) {
  return "<direction placement=\"above\"><direction-type><words>" + text +
         "</words></direction-type></direction>\n";
}

TEST(MusicXmlWriter, TheEmptyMelodyIsOneMeasureOfAHalfRest) {
  // The page sizes follow from the scaling of 40 tenths to 7 mm: A4's 297 mm give 1697.14 and its
  // 210 mm give 1200, and a margin of 114.29 is 20 mm. The tempo of 96 must appear twice, in the
  // metronome mark and in the sound. With an empty title no <work> stands before the
  // identification.
  EXPECT_EQ(ScoreOf("", {96, 1, ""}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
            "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
            "<score-partwise version=\"3.1\">\n"
            "<identification><encoding><software>morsenotes " MORSENOTES_VERSION
            "</software><supports element=\"beam\" type=\"yes\"/>"
            "<supports element=\"stem\" type=\"yes\"/></encoding></identification>\n"
            "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
            "<page-layout><page-height>1697.14</page-height><page-width>1200</page-width>"
            "<page-margins type=\"both\"><left-margin>114.29</left-margin>"
            "<right-margin>114.29</right-margin><top-margin>114.29</top-margin>"
            "<bottom-margin>114.29</bottom-margin></page-margins></page-layout>"
            "<system-layout><system-margins><left-margin>0</left-margin>"
            "<right-margin>0</right-margin></system-margins><system-distance>60</system-distance>"
            "<top-system-distance>40</top-system-distance></system-layout></defaults>\n"
            "<part-list>\n"
            "<score-part id=\"P1\">\n"
            "<part-name>Morse</part-name>\n"
            "<score-instrument id=\"P1-I1\"><instrument-name>Morse</instrument-name>"
            "</score-instrument>\n"
            "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel>"
            "<midi-program>1</midi-program></midi-instrument>\n"
            "</score-part>\n"
            "</part-list>\n"
            "<part id=\"P1\">\n"
            "<measure number=\"1\">\n"
            "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
            "<time print-object=\"no\"><senza-misura/></time>"
            "<clef><sign>G</sign><line>2</line></clef></attributes>\n"
            "<direction placement=\"above\"><direction-type><metronome>"
            "<beat-unit>quarter</beat-unit><per-minute>96</per-minute></metronome>"
            "</direction-type><sound tempo=\"96\"/></direction>\n" +
                HalfRest + FinalBarLine +
                "</measure>\n"
                "</part>\n"
                "</score-partwise>\n");
}

// The title is the work's, as XML text; the instrument the part's program.
TEST(MusicXmlWriter, TheHeadingNamesTheWorkAndTheProgram) {
  // The title mixes valid UTF-8, which must stay as it is, with a lone byte E9, which must come
  // out as the two bytes C3 A9.
  const std::string score = ScoreOf("", {120, 74, "Tajn\xC3\xA1 <zpr\xC3\xA1va> & \xE9"});
  EXPECT_NE(score.find("<score-partwise version=\"3.1\">\n<work><work-title>"
                       "Tajn\xC3\xA1 &lt;zpr\xC3\xA1va&gt; &amp; \xC3\xA9</work-title></work>\n"
                       "<identification>"),
            std::string::npos);
  EXPECT_NE(score.find("<midi-program>74</midi-program>"), std::string::npos);
  // Without a title the element is left out, not written empty.
  EXPECT_EQ(ScoreOf("").find("<work>"), std::string::npos);
}

TEST(MusicXmlWriter, EachBarIsAMeasureAndTheLastEndsTheScore) {
  struct Case {
    std::string melody;
    std::string measures;
  };
  const std::string d = NoteElement('D', 4, false, false);
  const std::string halfH = NoteElement('B', 4, true, true);
  // In "dH//,/d" the second bar is empty and becomes a half rest, the third has its words ahead of
  // the rest, and the fourth, though no bar line follows it, is closed and ends the score. The
  // final bar line moves to that last measure, so the first ends without one.
  const Case cases[] = {
      {"dH/", d + halfH + FinalBarLine + "</measure>\n"},
      {"dH//,/d", d + halfH + "</measure>\n<measure number=\"2\">\n" + HalfRest +
                      "</measure>\n<measure number=\"3\">\n" + WordsElement(",") + HalfRest +
                      "</measure>\n<measure number=\"4\">\n" + d + FinalBarLine + "</measure>\n"},
      // Words stand where they come among the notes of their bar.
      {"d+H/", d + WordsElement("+") + halfH + FinalBarLine + "</measure>\n"},
      {",", WordsElement(",") + HalfRest + FinalBarLine + "</measure>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeasuresOf(c.melody), c.measures) << c.melody;
  }
}

TEST(MusicXmlWriter, MeasureNumbersCountOnPastTen) {
  // Twelve bar lines make twelve measures of a half rest; the last one closes its bar and opens no
  // thirteenth.
  const std::string score = ScoreOf(std::string(12, '/'));
  EXPECT_NE(score.find("<measure number=\"12\">\n" + HalfRest + FinalBarLine), std::string::npos);
  EXPECT_EQ(score.find("<measure number=\"13\""), std::string::npos);
}

// A line break of the text makes the next measure start a new system; two
// in a row make one.
TEST(MusicXmlWriter, ALineBreakStartsTheNextMeasuresSystem) {
  // The break before "e" and the pair before "f" must each leave one mark, right after the tag of
  // measures 2 and 3. A second mark would push the note away from the place checked.
  const std::string score = ScoreOf("d/|e/||f/");
  const std::string newSystem = "<print new-system=\"yes\"/>\n";
  EXPECT_NE(score.find("<measure number=\"2\">\n" + newSystem + NoteElement('E', 4, false, false)),
            std::string::npos);
  EXPECT_NE(score.find("<measure number=\"3\">\n" + newSystem + NoteElement('F', 4, false, false)),
            std::string::npos);
  // Without a break in the melody and without a layout to follow, no measure asks for a new
  // system.
  EXPECT_EQ(ScoreOf("d/e/").find(newSystem), std::string::npos);
}

// The bar number of each system, as the pictures show it, page by page.
class BarNumbers final : public DrawingDevice {
public:
  // Opens the list that the numbers of this page go into, so a page has to begin before FillText
  // meets its first number.
  void BeginPage() override { pages.emplace_back(); }
  void BeginSystem(double) override { inSystem_ = true; }
  void EndSystem() override { inSystem_ = false; }
  void EndPage(double) override {}
  void FillShape(std::size_t, Point, double) override {}
  void FillText(Point origin, double, std::u32string_view text) override {
    // A text inside a system that starts exactly at the left margin is taken for the bar number.
    // The comparison is exact, so moving the number by any amount would leave the lists empty.
    if (inSystem_ && origin.x == engraving::Margin) {
      std::string digits(text.begin(), text.end());
      // std::stoull throws when the text does not begin with a number, so other text at that place
      // ends the test instead of passing unseen.
      pages.back().push_back(std::stoull(digits));
    }
  }
  void FillPolygon(std::span<const Point>, std::string_view) override {}
  void FillRectangle(Point, double, double, std::string_view) override {}
  void Finish() override {}

  // One list a page, each holding the numbers of its systems from top to bottom as they are drawn.
  std::vector<std::vector<std::uint64_t>> pages;

private:
  // Keeps text drawn between systems, which may also start at the margin, from being read as a bar
  // number.
  bool inSystem_ = false;
};

// Following the pictures' layout, every measure that starts a system of
// the A4 pages starts one in the score, and the first of each page starts a
// page: the measures' numbers are the systems' bar numbers.
TEST(MusicXmlWriter, FollowingTheLayoutStartsSystemsAndPagesWhereThePicturesDo) {
  // Forty rounds of four bars make 160 measures, and the rounds with k of 6, 13, 20, 27 and 34 end
  // in a line break, so systems end both where they are full and where the text breaks.
  std::string melody;
  for (int k = 0; k < 40; ++k) {
    melody += k % 7 == 6 ? "defga/NM/kd/,/|" : "defga/NM/kd/,/";
  }
  BarNumbers pictures;
  Engraving engraving(pictures, true);
  MemoryTarget target;
  // Given the engraving, the writer takes its system and page starts from that layout.
  MusicXmlWriter writer(target, {}, &engraving);
  MelodyFrontEnd frontEnd;
  // One front end feeds both, so the pictures and the score get the same notes, words, bar lines
  // and breaks and their bar numbers can be compared.
  frontEnd.Add(engraving);
  frontEnd.Add(writer);
  for (char c : melody) {
    if (c == '/') {
      frontEnd.BarLine();
    } else if (c == '|') {
      frontEnd.LineBreak();
    } else if (NoteOfLetter(c)) {
      frontEnd.Note(*NoteOfLetter(c));
    } else {
      frontEnd.Words(std::string_view(&c, 1));
    }
  }
  // The engraving and the score are complete after the end alone, so both results are read below
  // it.
  frontEnd.End();
  std::vector<std::uint64_t> expectedSystems;
  std::vector<std::uint64_t> expectedPages;
  for (std::size_t page = 0; page < pictures.pages.size(); ++page) {
    expectedSystems.insert(expectedSystems.end(), pictures.pages[page].begin(),
                           pictures.pages[page].end());
    // The first page needs no page break, so the numbers expected to start a page begin with the
    // second page.
    if (page > 0) {
      expectedPages.push_back(pictures.pages[page].front());
    }
  }
  const std::string& score = target.Bytes();
  std::vector<std::uint64_t> systems;
  std::vector<std::uint64_t> pages;
  for (std::size_t at = score.find("<measure number=\""); at != std::string::npos;
       at = score.find("<measure number=\"", at + 1)) {
    // 17 is the length of the searched text up to the opening quote; std::stoull then reads the
    // digits and stops at the closing quote.
    const std::uint64_t number = std::stoull(score.substr(at + 17));
    // A mark counts where it opens the measure, directly after the line of its start tag.
    const std::size_t content = score.find('\n', at) + 1;
    const std::string_view newSystem = "<print new-system=\"yes\"/>\n";
    const std::string_view newPage = "<print new-page=\"yes\"/>\n";
    if (score.compare(content, newSystem.size(), newSystem) == 0) {
      systems.push_back(number);
    } else if (score.compare(content, newPage.size(), newPage) == 0) {
      // A new page starts a system as well. The number goes into both lists, just as the first
      // system of a later page is in both expected ones.
      systems.push_back(number);
      pages.push_back(number);
    }
  }
  // With a single page both page lists would be empty and agree without testing anything.
  ASSERT_GE(pictures.pages.size(), 2U);
  EXPECT_EQ(systems, expectedSystems);
  EXPECT_EQ(pages, expectedPages);
  // A score that follows the layout also declares that it does, which the score of the empty
  // melody above has no line for.
  EXPECT_NE(score.find("<supports attribute=\"new-system\" element=\"print\""), std::string::npos);
  EXPECT_TRUE(score.ends_with("</measure>\n</part>\n</score-partwise>\n"));
}

TEST(MusicXmlWriter, EachLetterIsItsPitchAndValueWithItsStem) {
  struct Case {
    char letter;
    char step;
    int octave;
    bool stemDown;
  };
  // From h', the middle line, up the stem goes down.
  const Case cases[] = {{'d', 'D', 4, false}, {'e', 'E', 4, false}, {'f', 'F', 4, false},
                        {'g', 'G', 4, false}, {'a', 'A', 4, false}, {'h', 'B', 4, true},
                        {'k', 'C', 5, true},  {'l', 'D', 5, true},  {'m', 'E', 5, true},
                        {'n', 'F', 5, true}};
  // Each letter is tried as the one note of a closed bar, first small, then as a capital: 'k' must
  // give C5 as an eighth and 'K' the same C5 as a half, both with the stem down.
  for (const Case& c : cases) {
    const bool stemDown = c.stemDown;
    const std::string upper(1, static_cast<char>(c.letter - 'a' + 'A'));
    EXPECT_EQ(MeasuresOf(std::string(1, c.letter) + "/"),
              NoteElement(c.step, c.octave, false, stemDown) + FinalBarLine + "</measure>\n")
        << c.letter;
    EXPECT_EQ(MeasuresOf(upper + "/"),
              NoteElement(c.step, c.octave, true, stemDown) + FinalBarLine + "</measure>\n")
        << upper;
  }
}

TEST(MusicXmlWriter, WordsAreEscapedAndWordsXmlCannotHoldAreLeftOut) {
  struct Case {
    std::string text;
    std::string measures;
  };
  const std::string end = HalfRest + FinalBarLine + "</measure>\n";
  // For byte 1, which XML 1.0 cannot hold even as a reference, the whole direction is missing, not
  // left with empty words.
  const Case cases[] = {
      {"&", WordsElement("&amp;") + end},
      {"<", WordsElement("&lt;") + end},
      {">", WordsElement("&gt;") + end},
      {"\"", WordsElement("&quot;") + end},
      {"'", WordsElement("&apos;") + end},
      {"\xC3\xA9", WordsElement("\xC3\xA9") + end},
      // A byte of a one-byte code page is read as Windows-1252.
      {"\xE9", WordsElement("\xC3\xA9") + end},
      {"\x01", end},
  };
  for (const Case& c : cases) {
    MemoryTarget target;
    MusicXmlWriter writer(target, {});
    LetterMelody melody(writer);
    // The text goes in as one call, so the two bytes of C3 A9 arrive together and are read as one
    // character.
    melody.Words(c.text);
    melody.BarLine();
    melody.End();
    const std::string& score = target.Bytes();
    const std::string tempoEnd = "<sound tempo=\"120\"/></direction>\n";
    // Compared to the very end of the document, so anything written after the expected measure
    // would show too.
    EXPECT_EQ(score.substr(score.find(tempoEnd) + tempoEnd.size()),
              c.measures + "</part>\n</score-partwise>\n")
        << c.text;
  }
}

} // namespace
