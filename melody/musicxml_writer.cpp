#include "melody/musicxml_writer.h"

#include "melody/note_letter.h"
#include "melody/xml_text.h"

#include <array>
#include <charconv>
#include <string>

namespace {

// The score is written without indentation, to keep it small: each child of
// a measure (attributes, direction, note, bar line) is one line, and the
// elements that hold them have their tags on lines of their own.

constexpr std::string_view ScoreStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
    "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
    "<score-partwise version=\"3.1\">\n";

// Stops inside the midi-program element, so that the constructor can put the instrument's number
// between this and PartListEnd. MusicXML counts programs from 1, so the number goes in unchanged.
constexpr std::string_view PartListStart =
    "<part-list>\n"
    "<score-part id=\"P1\">\n"
    "<part-name>Morse</part-name>\n"
    "<score-instrument id=\"P1-I1\"><instrument-name>Morse</instrument-name></score-instrument>\n"
    "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>";

constexpr std::string_view PartListEnd = "</midi-program></midi-instrument>\n"
                                         "</score-part>\n"
                                         "</part-list>\n"
                                         "<part id=\"P1\">\n";

// Two divisions a quarter: an eighth lasts 1, a half 4.
constexpr std::string_view FirstMeasureAttributes =
    "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
    "<time print-object=\"no\"><senza-misura/></time><clef><sign>G</sign><line>2</line></clef>"
    "</attributes>\n";

// The pictures' page, in tenths of a staff space: the staff is 7 mm high,
// an A4 page 210 mm by 297 mm, its margins 20 mm.
constexpr std::string_view Defaults =
    "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
    "<page-layout><page-height>1697.14</page-height><page-width>1200</page-width>"
    "<page-margins type=\"both\"><left-margin>114.29</left-margin>"
    "<right-margin>114.29</right-margin><top-margin>114.29</top-margin>"
    "<bottom-margin>114.29</bottom-margin></page-margins></page-layout>"
    "<system-layout><system-margins><left-margin>0</left-margin><right-margin>0</right-margin>"
    "</system-margins><system-distance>60</system-distance>"
    "<top-system-distance>40</top-system-distance></system-layout></defaults>\n";

constexpr std::string_view SupportsOfTheNotes =
    "<supports element=\"beam\" type=\"yes\"/><supports element=\"stem\" type=\"yes\"/>";

constexpr std::string_view SupportsOfTheLayout =
    "<supports attribute=\"new-system\" element=\"print\" type=\"yes\" value=\"yes\"/>"
    "<supports attribute=\"new-page\" element=\"print\" type=\"yes\" value=\"yes\"/>";

constexpr std::string_view NewSystem = "<print new-system=\"yes\"/>\n";
constexpr std::string_view NewPage = "<print new-page=\"yes\"/>\n";

constexpr std::string_view HalfRest =
    "<note><rest/><duration>4</duration><voice>1</voice><type>half</type></note>\n";

// Closes the measure that the last BarLine left open, and the part that PartListEnd opened.
constexpr std::string_view ScoreEnd =
    "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n"
    "</measure>\n"
    "</part>\n"
    "</score-partwise>\n";

// Both strings are indexed by degree. The octave number changes at C: degree 5 is B in octave 4,
// degree 6 is C in octave 5.
constexpr std::string_view StepOfDegree = "DEFGABCDEF";
constexpr std::string_view OctaveOfDegree = "4444445555";

// Decimal digits without an allocation; 24 characters hold any 64-bit integer with its sign. The
// view points into the object, so a temporary's view must be used within the same expression.
class Number {
public:
  template <typename Integer> explicit Number(Integer value) {
    size_ = static_cast<std::size_t>(std::to_chars(digits_.begin(), digits_.end(), value).ptr -
                                     digits_.begin());
  }
  std::string_view View() const { return {digits_.data(), size_}; }

private:
  std::array<char, 24> digits_{};
  std::size_t size_ = 0;
};

// The pieces of a note's element, each handed to `add`: a note's element
// depends only on its pitch, its length, its stem and its place in a beam.
template <typename Add> constexpr void NoteElementPieces(MelodyNote note, Add add) {
  auto degree = static_cast<std::size_t>(note.degree);
  add("<note><pitch><step>");
  add(StepOfDegree.substr(degree, 1));
  add("</step><octave>");
  add(OctaveOfDegree.substr(degree, 1));
  add("</octave></pitch>");
  add(note.half ? "<duration>4</duration><voice>1</voice><type>half</type>"
                : "<duration>1</duration><voice>1</voice><type>eighth</type>");
  add(note.stemDown ? "<stem>down</stem>" : "<stem>up</stem>");
  constexpr std::array<std::string_view, 4> BeamElements = {"", "<beam number=\"1\">begin</beam>",
                                                            "<beam number=\"1\">continue</beam>",
                                                            "<beam number=\"1\">end</beam>"};
  add(BeamElements[static_cast<std::size_t>(note.beam)]);
  add("</note>\n");
}

constexpr std::size_t BeamPlaces = 4;

// Packs the four properties into one index without gaps, the stem varying fastest. Degree 3, an
// eighth, Continue, stem down: 3 * 2 + 0 = 6, then (6 * 4 + 2) * 2 + 1 = 53.
constexpr std::size_t ElementIndex(MelodyNote note) {
  const std::size_t pitchAndLength =
      static_cast<std::size_t>(note.degree) * 2 + (note.half ? 1 : 0);
  return (pitchAndLength * BeamPlaces + static_cast<std::size_t>(note.beam)) * 2 +
         (note.stemDown ? 1 : 0);
}

constexpr std::size_t ElementCount = EighthNoteLetters.size() * 2 * BeamPlaces * 2;

// The note whose element is at `index`.
constexpr MelodyNote NoteAt(std::size_t index) {
  const auto beam = static_cast<Beam>((index / 2) % BeamPlaces);
  const std::size_t pitchAndLength = index / 2 / BeamPlaces;
  return MelodyNote{static_cast<int>(pitchAndLength / 2), pitchAndLength % 2 == 1, beam,
                    index % 2 == 1};
}

static_assert(
    [] {
      for (std::size_t index = 0; index < ElementCount; ++index) {
        if (ElementIndex(NoteAt(index)) != index) {
          return false;
        }
      }
      return true;
    }(),
    "each note's element is where its index says");

// The element of every note, one after another, each where its start says:
// made once, at the first score, so that the page's core carries the
// pieces alone.
class NoteElements {
public:
  NoteElements() {
    for (std::size_t index = 0; index < ElementCount; ++index) {
      starts_[index] = static_cast<std::uint32_t>(bytes_.size());
      NoteElementPieces(NoteAt(index), [this](std::string_view piece) { bytes_ += piece; });
    }
    starts_[ElementCount] = static_cast<std::uint32_t>(bytes_.size());
  }

  std::string_view At(std::size_t index) const {
    return std::string_view(bytes_).substr(starts_[index], starts_[index + 1] - starts_[index]);
  }

private:
  std::string bytes_;
  std::array<std::uint32_t, ElementCount + 1> starts_{};
};

const NoteElements& TheNoteElements() {
  static const NoteElements elements;
  return elements;
}

} // namespace

MusicXmlWriter::MusicXmlWriter(OutputTarget& target, const ScoreHeading& heading, Engraving* layout)
    : target_(target), tempo_(heading.tempo), followsLayout_(layout != nullptr) {
  std::string head(ScoreStart);
  if (!heading.title.empty()) {
    head += "<work><work-title>";
    AppendXmlText(heading.title, head);
    head += "</work-title></work>\n";
  }
  head += "<identification><encoding><software>";
  head += Software;
  head += "</software>";
  head += SupportsOfTheNotes;
  if (followsLayout_) {
    head += SupportsOfTheLayout;
  }
  head += "</encoding></identification>\n";
  head += Defaults;
  head += PartListStart;
  head += Number(heading.instrument).View();
  head += PartListEnd;
  target_.Put(head);
  if (layout != nullptr) {
    layout->Follow(*this);
  }
}

void MusicXmlWriter::Note(MelodyNote note) {
  EnterBar();
  Put(TheNoteElements().At(ElementIndex(note)));
}

void MusicXmlWriter::Words(std::string_view text) {
  std::string words;
  AppendXmlText(text, words);
  EnterBar();
  if (words.empty()) {
    return;
  }
  Put("<direction placement=\"above\"><direction-type><words>");
  Put(words);
  Put("</words></direction-type></direction>\n");
}

void MusicXmlWriter::Rest() {
  EnterBar();
  Put(HalfRest);
}

// Entering first gives a bar without any other event a measure of its own.
void MusicXmlWriter::BarLine() {
  EnterBar();
  measureComplete_ = true;
}

// The layout is complete once the engraving has met the end.
void MusicXmlWriter::End() {
  Put(ScoreEnd);
  target_.Put(std::string_view(held_).substr(heldStart_));
  held_.clear();
  heldStart_ = 0;
  heldMeasures_.clear();
}

// Every measure before `measure` is placed: it goes out, up to where the
// measure's content starts, and there the measure starts its system. The
// text gone out is dropped once it is half of what is held, so that holding
// costs no more than writing.
void MusicXmlWriter::SystemStarts(std::uint64_t measure, bool newPage) {
  while (!heldMeasures_.empty() && heldMeasures_.front().first < measure) {
    heldMeasures_.pop_front();
  }
  if (heldMeasures_.empty() || heldMeasures_.front().first != measure) {
    target_.Put(std::string_view(held_).substr(heldStart_));
    held_.clear();
    heldStart_ = 0;
    heldMeasures_.clear();
    newSystem_ = true;
    newPage_ = newPage;
    return;
  }
  const std::size_t start = heldMeasures_.front().second;
  target_.Put(std::string_view(held_).substr(heldStart_, start - heldStart_));
  target_.Put(newPage ? NewPage : NewSystem);
  heldStart_ = start;
  heldMeasures_.pop_front();
  if (heldStart_ > held_.size() / 2) {
    held_.erase(0, heldStart_);
    for (auto& held : heldMeasures_) {
      held.second -= heldStart_;
    }
    heldStart_ = 0;
  }
}

void MusicXmlWriter::Put(std::string_view text) {
  if (followsLayout_) {
    held_ += text;
  } else {
    target_.Put(text);
  }
}

void MusicXmlWriter::EnterBar() {
  if (measureNumber_ == 0) {
    OpenMeasure();
  } else if (measureComplete_) {
    Put("</measure>\n");
    OpenMeasure();
  }
}

void MusicXmlWriter::OpenMeasure() {
  ++measureNumber_;
  measureComplete_ = false;
  Put("<measure number=\"");
  Put(Number(measureNumber_).View());
  Put("\">\n");
  if (newSystem_) {
    Put(newPage_ ? NewPage : NewSystem);
    newSystem_ = false;
    newPage_ = false;
  } else if (followsLayout_) {
    heldMeasures_.emplace_back(measureNumber_, held_.size());
  }
  if (measureNumber_ > 1) {
    return;
  }
  Put(FirstMeasureAttributes);
  Number tempo(tempo_);
  Put("<direction placement=\"above\"><direction-type><metronome>"
      "<beat-unit>quarter</beat-unit><per-minute>");
  Put(tempo.View());
  Put("</per-minute></metronome></direction-type><sound tempo=\"");
  Put(tempo.View());
  Put("\"/></direction>\n");
}
