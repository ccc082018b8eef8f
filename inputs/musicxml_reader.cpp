/*
 * Walks the score's elements in one pass and builds a melody of notes, words and bar starts in
 * ticks. Each method that loops over children starts after its element's Start and returns at its
 * End, so a child must be read or skipped whole before the loop goes on. Durations move the
 * measure's clock (now_, onset_, reached_) and need divisions before them; a change of divisions
 * counts the stored times and the clock again. Notes are appended in the file's order and sorted
 * by start only at the end.
 */
#include "inputs/musicxml_reader.h"

#include "inputs/xml_reader.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string>

namespace {

// The times cannot overflow: a score of at most MostMelodyFileBytes holds
// fewer than 2^22 durations of at most 2^10 quarters, each of at most 2^20
// ticks, so that no time passes 2^52 ticks.

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// A whole number of at most 18 digits, a fraction of zeros allowed ("2.0").
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  // Zeros alone may follow the point: "2.0" and "2." give 2, while "2.5" and ".0" give none.
  text = Trimmed(text);
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.find_first_not_of('0') != std::string_view::npos) {
      return std::nullopt;
    }
    text = text.substr(0, point);
  }
  // 18 digits stay below 10^18, which 64 bits hold, so the sum below needs no check for overflow.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// A decimal number of semitones, rounded to the nearest whole one, half
// away from zero; at most three digits before the point.
std::optional<int> Semitones(std::string_view text) {
  text = Trimmed(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The sign is kept apart so that rounding works on the magnitude: "-1.5" has the whole "1" and
  // the fraction "5", comes to 2 and is returned as -2. One side of the point may be empty: ".5"
  // gives 1.
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point < text.size() ? text.substr(point + 1) : "";
  if ((whole.empty() && fraction.empty()) || whole.size() > 3 ||
      whole.find_first_not_of("0123456789") != whole.npos ||
      fraction.find_first_not_of("0123456789") != fraction.npos) {
    return std::nullopt;
  }
  int value = 0;
  for (char c : whole) {
    value = value * 10 + (c - '0');
  }
  if (!fraction.empty() && fraction[0] >= '5') {
    ++value;
  }
  return negative ? -value : value;
}

// The semitones of each step above C.
constexpr std::string_view Steps = "CDEFGAB";
constexpr std::array<int, 7> SemitonesOfSteps = {0, 2, 4, 5, 7, 9, 11};

// What a note's children say, gathered first because they decide together. The defaults stand for
// absent children: a rest leaves sounds false, an unpitched note keeps key 60. An empty duration
// is a missing one, not a zero.
struct NoteRead {
  bool grace = false;
  bool chord = false;
  bool sounds = false;
  bool cue = false;
  bool tiedFromBefore = false;
  int key = 60;
  std::optional<std::uint64_t> duration;
  std::string voice = "1";
};

class ScoreReader {
public:
  explicit ScoreReader(std::string_view bytes) : xml_(bytes) {}

  TimedMelody Read();

private:
  void ReadPart();
  void ReadMeasure();
  void ReadAttributes();
  void ReadNote();
  int ReadPitch();
  void ReadDirection();
  // After the Start of an element that holds a <duration>: that duration.
  std::uint64_t DurationIn(std::string_view element);
  // After the Start of <duration>: its ticks.
  std::uint64_t ReadDuration();
  void SetDivisions(std::uint64_t divisions);
  void Advance(std::uint64_t ticks);
  [[noreturn]] void Refuse(Fault what, std::size_t position, std::string_view element = {}) const;

  XmlReader xml_;
  TimedMelody melody_;
  std::uint64_t divisions_ = 0;
  // Ticks a quarter, the least common multiple of the divisions so far;
  // none before the first.
  std::uint64_t unit_ = 0;
  std::uint64_t measureStart_ = 0;
  std::uint64_t now_ = 0;
  // The furthest that now_ has come in the measure, which a backup does not lower.
  std::uint64_t reached_ = 0;
  // Where the last note that was no chord's second note started.
  std::uint64_t onset_ = 0;
  // Set by the first note that is no grace note, even a rest or a cue.
  std::optional<std::string> voice_;
  // One past the index of the last note of each key, 0 for none.
  std::array<std::size_t, 128> lastOfKey_{};
};

TimedMelody ScoreReader::Read() {
  xml_.Next();
  if (xml_.Name() == "score-timewise") {
    throw MelodyFileRefused(Failure{Fault::ScoreTimewise});
  }
  if (xml_.Name() != "score-partwise") {
    throw MelodyFileRefused(Failure{Fault::NoPartwiseScore});
  }
  bool partSeen = false;
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    if (xml_.Name() == "part" && !partSeen) {
      partSeen = true;
      ReadPart();
    } else {
      xml_.SkipElement();
    }
  }
  xml_.Next();
  if (!partSeen) {
    throw MelodyFileRefused(Failure{Fault::ScoreNoPart});
  }
  // Without divisions no duration could be read, so there are no notes and the default quarter
  // stays.
  if (unit_ != 0) {
    melody_.quarter = unit_;
  }
  // A backup lets later elements start earlier, so the order is made here; a stable sort keeps
  // notes of one start in the file's order. It must wait until the part is read, as lastOfKey_
  // holds indices into the unsorted notes.
  std::stable_sort(melody_.notes.begin(), melody_.notes.end(),
                   [](const TimedNote& a, const TimedNote& b) { return a.start < b.start; });
  std::stable_sort(melody_.words.begin(), melody_.words.end(),
                   [](const TimedWords& a, const TimedWords& b) { return a.at < b.at; });
  return std::move(melody_);
}

void ScoreReader::ReadPart() {
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    if (xml_.Name() == "measure") {
      ReadMeasure();
    } else {
      xml_.SkipElement();
    }
  }
}

// A measure starts where the one before ended; one without durations adds a bar start and no time.
void ScoreReader::ReadMeasure() {
  measureStart_ = melody_.end;
  now_ = measureStart_;
  reached_ = measureStart_;
  onset_ = measureStart_;
  melody_.barStarts.push_back(measureStart_);
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    const std::string_view name = xml_.Name();
    if (name == "note") {
      ReadNote();
    } else if (name == "attributes") {
      ReadAttributes();
    } else if (name == "direction") {
      ReadDirection();
    } else if (name == "backup") {
      // A backup past the measure's start, which no voice can need, stops
      // there.
      now_ -= std::min(DurationIn("backup"), now_ - measureStart_);
      onset_ = now_;
    } else if (name == "forward") {
      Advance(DurationIn("forward"));
      onset_ = now_;
    } else {
      xml_.SkipElement();
    }
  }
  // The furthest point, not now_: a last voice shorter than the others would otherwise cut the
  // bar.
  melody_.end = reached_;
}

void ScoreReader::ReadAttributes() {
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    if (xml_.Name() != "divisions") {
      xml_.SkipElement();
      continue;
    }
    const std::size_t position = xml_.Position();
    const std::optional<std::uint64_t> divisions = WholeNumber(xml_.ElementText());
    if (!divisions || *divisions == 0 || *divisions > MostTicksAQuarter) {
      Refuse(Fault::ScoreDivisions, position);
    }
    SetDivisions(*divisions);
  }
}

void ScoreReader::ReadNote() {
  const std::size_t position = xml_.Position();
  NoteRead note;
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    const std::string_view name = xml_.Name();
    if (name == "pitch") {
      note.key = ReadPitch();
      note.sounds = true;
      continue;
    }
    if (name == "duration") {
      note.duration = ReadDuration();
      continue;
    }
    if (name == "voice") {
      note.voice = std::string(Trimmed(xml_.ElementText()));
      continue;
    }
    if (name == "grace") {
      note.grace = true;
    } else if (name == "chord") {
      note.chord = true;
    } else if (name == "cue") {
      note.cue = true;
    } else if (name == "unpitched") {
      note.sounds = true;
    } else if (name == "tie" && xml_.Attribute("type") == "stop") {
      note.tiedFromBefore = true;
    }
    // The flags above leave their element unread, unlike the branches that continue, so it is
    // skipped here like an unknown child.
    xml_.SkipElement();
  }
  // A grace note returns before a duration is asked for, so it may lack one; it moves no time and
  // chooses no voice.
  if (note.grace) {
    return;
  }
  if (!note.duration) {
    Refuse(Fault::ScoreNoDuration, position, "note");
  }
  // A chord's further notes start at onset_ and leave now_ alone: after a first note from 10 to
  // 14, the next of its chord starts at 10, and the note after the chord at 14.
  const std::uint64_t start = note.chord ? onset_ : now_;
  if (!note.chord) {
    onset_ = now_;
    Advance(*note.duration);
  }
  if (!voice_) {
    voice_ = note.voice;
  }
  // Dropped only after the clock has moved, so that rests, cues and other voices still take their
  // time.
  if (!note.sounds || note.cue || note.voice != *voice_) {
    return;
  }
  const auto key = static_cast<std::size_t>(note.key);
  const std::uint64_t end = start + *note.duration;
  // A tie lengthens only a note of the same key that ends exactly here: 0 to 4 and 4 to 8 become 0
  // to 8. Otherwise the note stands as a new one.
  if (note.tiedFromBefore && lastOfKey_[key] != 0 &&
      melody_.notes[lastOfKey_[key] - 1].end == start) {
    melody_.notes[lastOfKey_[key] - 1].end = end;
    return;
  }
  melody_.notes.push_back({start, end, note.key});
  lastOfKey_[key] = melody_.notes.size();
}

int ScoreReader::ReadPitch() {
  const std::size_t position = xml_.Position();
  std::optional<std::size_t> step;
  std::optional<int> alter = 0;
  std::optional<std::uint64_t> octave;
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    const std::string_view name = xml_.Name();
    if (name == "step") {
      const std::string text = xml_.ElementText();
      const std::string_view letter = Trimmed(text);
      const std::size_t found = letter.size() == 1 ? Steps.find(letter[0]) : letter.npos;
      if (found == letter.npos) {
        Refuse(Fault::ScoreStep, position);
      }
      step = found;
    } else if (name == "alter") {
      alter = Semitones(xml_.ElementText());
      if (!alter) {
        Refuse(Fault::ScoreAlter, position);
      }
    } else if (name == "octave") {
      octave = WholeNumber(xml_.ElementText());
      if (!octave || *octave > 9) {
        Refuse(Fault::ScoreOctave, position);
      }
    } else {
      xml_.SkipElement();
    }
  }
  if (!step || !octave) {
    Refuse(Fault::ScoreNoStep, position);
  }
  // C4 gives 12 * 5 = 60, and F3 altered by 1 gives 48 + 5 + 1 = 54. An octave of 9 is accepted
  // above, yet B9 would be 131, so the sum is checked too; ReadNote uses the key as an index into
  // 128 entries.
  const int key = 12 * (static_cast<int>(*octave) + 1) + SemitonesOfSteps[*step] + *alter;
  if (key < 0 || key > 127) {
    Refuse(Fault::ScorePastKeys, position);
  }
  return key;
}

void ScoreReader::ReadDirection() {
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token != XmlToken::Start) {
      continue;
    }
    if (xml_.Name() != "direction-type") {
      xml_.SkipElement();
      continue;
    }
    for (XmlToken type = xml_.Next(); type != XmlToken::End; type = xml_.Next()) {
      if (type != XmlToken::Start) {
        continue;
      }
      if (xml_.Name() != "words") {
        xml_.SkipElement();
        continue;
      }
      std::string text = xml_.ElementText();
      // Empty text adds nothing; other text gets the clock as it stands, so words after a backup
      // may come before ones already stored.
      if (!text.empty()) {
        melody_.words.push_back({now_, std::move(text)});
      }
    }
  }
}

std::uint64_t ScoreReader::DurationIn(std::string_view element) {
  const std::size_t position = xml_.Position();
  std::optional<std::uint64_t> duration;
  for (XmlToken token = xml_.Next(); token != XmlToken::End; token = xml_.Next()) {
    if (token == XmlToken::Start && xml_.Name() == "duration") {
      duration = ReadDuration();
    } else if (token == XmlToken::Start) {
      xml_.SkipElement();
    }
  }
  if (!duration) {
    Refuse(Fault::ScoreNoDuration, position, element);
  }
  return *duration;
}

std::uint64_t ScoreReader::ReadDuration() {
  const std::size_t position = xml_.Position();
  const std::optional<std::uint64_t> duration = WholeNumber(xml_.ElementText());
  if (!duration) {
    Refuse(Fault::ScoreDurationNumber, position);
  }
  // Must come before the division below, as divisions_ is 0 until the first divisions are read.
  if (unit_ == 0) {
    Refuse(Fault::ScoreDurationEarly, position);
  }
  // Checked before multiplying: at 480 divisions the longest is 1024 * 480 = 491520.
  if (*duration > MostQuartersOfADuration * divisions_) {
    Refuse(Fault::ScoreDurationLong, position);
  }
  // Exact, as unit_ is a multiple of divisions_: with divisions 6 and unit 12, a duration of 6 is
  // 12 ticks, one quarter.
  return *duration * (unit_ / divisions_);
}

// A new unit counts every time so far again in it.
void ScoreReader::SetDivisions(std::uint64_t divisions) {
  divisions_ = divisions;
  if (unit_ == 0) {
    unit_ = divisions;
    return;
  }
  const std::uint64_t unit = std::lcm(unit_, divisions);
  if (unit > MostTicksAQuarter) {
    Refuse(Fault::ScoreDivisionsChange, xml_.Position());
  }
  // From unit 4 to divisions 6 the unit becomes 12 and the factor 3, so a note at 8 moves to 24.
  // Going back to 4 keeps the unit at 12, with a factor of 1.
  const std::uint64_t factor = unit / unit_;
  unit_ = unit;
  if (factor == 1) {
    return;
  }
  for (TimedNote& note : melody_.notes) {
    note.start *= factor;
    note.end *= factor;
  }
  for (TimedWords& words : melody_.words) {
    words.at *= factor;
  }
  for (std::uint64_t& start : melody_.barStarts) {
    start *= factor;
  }
  // The running measure's clock must change along with the stored times, as divisions may change
  // in mid-measure.
  for (std::uint64_t* time : {&melody_.end, &measureStart_, &now_, &reached_, &onset_}) {
    *time *= factor;
  }
}

void ScoreReader::Advance(std::uint64_t ticks) {
  now_ += ticks;
  reached_ = std::max(reached_, now_);
}

void ScoreReader::Refuse(Fault what, std::size_t position, std::string_view element) const {
  throw MelodyFileRefused(
      Failure{what, {std::string(element)}, {FailurePlace::Kind::Line, xml_.LineAt(position)}});
}

} // namespace

TimedMelody ReadMusicXml(std::string_view bytes) {
  // Checked before any parsing, since the bound on the times rests on this size.
  if (bytes.size() > MostMelodyFileBytes) {
    throw MelodyFileRefused(
        Failure{Fault::ScoreTooLarge, {std::to_string(MostMelodyFileBytes >> 20U)}});
  }
  return ScoreReader(bytes).Read();
}
