// Writes a melody description as a MIDI file and a MusicXML score with the
// program's writers, for the real readers to check.
//
//   write_melody MELODY MIDI_FILE MUSICXML_FILE
//
// MELODY holds one event a line (see melody_description.py): the heading,
// "tempo BPM" and optionally "instrument N" and "title HEX", then "note L",
// "words HEX", "bar" and "line"; the end of the file ends the melody.

#include "melody/melody_front_end.h"
#include "melody/midi_writer.h"
#include "melody/musicxml_writer.h"
#include "melody/note_letter.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the stream after each operation and ends the process with status 1 at the first failure,
// so the writers never go on over a broken file.
class FileTarget : public OutputTarget {
public:
  explicit FileTarget(const char* path) : file_(path, std::ios::binary | std::ios::trunc) {
    Check(file_.is_open());
  }

  void Put(std::string_view bytes) override {
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_ += bytes.size();
    Check(file_.good());
  }
  void PutAt(std::uint64_t offset, std::string_view bytes) override {
    file_.seekp(static_cast<std::streamoff>(offset));
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Goes back to the end, so that the next Put appends. `size_` stays as it is, because PutAt is
    // meant for bytes that lie within what was already written.
    file_.seekp(0, std::ios::end);
    Check(file_.good());
  }
  std::uint64_t Size() const override { return size_; }
  [[noreturn]] void Refuse(Fault reason) override { Stop(WordsOf(reason)); }

private:
  [[noreturn]] static void Stop(std::string_view reason) {
    std::cerr << "write_melody: " << reason << '\n';
    std::exit(1);
  }
  static void Check(bool ok) {
    if (!ok) {
      Stop("cannot write the file");
    }
  }

  std::ofstream file_;
  std::uint64_t size_ = 0;
};

// Takes two digits at a time: "4142" gives "AB". The bound `i + 1` keeps each pair whole, and
// empty input gives an empty string.
std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

void Send(MelodyFrontEnd& melody, const std::string& line) {
  std::istringstream words(line);
  std::string kind;
  std::string value;
  words >> kind >> value;
  if (kind == "note") {
    // A missing letter makes at() throw, and one that is no note makes value() throw, so neither
    // reaches the writers as a wrong note.
    melody.Note(NoteOfLetter(value.at(0)).value());
  } else if (kind == "words") {
    melody.Words(BytesOfHex(value));
  } else if (kind == "bar") {
    melody.BarLine();
  } else if (kind == "line") {
    melody.LineBreak();
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: write_melody MELODY MIDI_FILE MUSICXML_FILE\n";
    return 2;
  }
  std::ifstream description(argv[1]);
  std::vector<std::string> events;
  ScoreHeading heading;
  bool tempoGiven = false;
  // Reads the whole description before anything is written, because the writers take the heading
  // when they are built. Heading lines are picked out wherever they stand; the others are kept in
  // order.
  for (std::string line; std::getline(description, line);) {
    std::istringstream fields(line);
    std::string kind;
    std::string value;
    fields >> kind >> value;
    if (kind == "tempo") {
      heading.tempo = std::stoi(value);
      tempoGiven = true;
    } else if (kind == "instrument") {
      heading.instrument = std::stoi(value);
    } else if (kind == "title") {
      heading.title = BytesOfHex(value);
    } else {
      events.push_back(line);
    }
  }
  // Comes before the output files are opened, so a description without a tempo leaves them
  // untouched. One that cannot be opened ends here too, as it yields no lines.
  if (!tempoGiven) {
    std::cerr << "write_melody: " << argv[1] << ": no tempo line\n";
    return 2;
  }
  FileTarget midiFile(argv[2]);
  FileTarget scoreFile(argv[3]);
  MidiWriter midi(midiFile, heading);
  MusicXmlWriter score(scoreFile, heading);
  // One front end feeds both writers, so the two files describe the same melody. It is declared
  // after the writers, and they after their files, so each is destroyed before what it uses.
  MelodyFrontEnd melody;
  melody.Add(midi);
  melody.Add(score);
  for (const std::string& event : events) {
    Send(melody, event);
  }
  // The description has no event for its end, so it is told here, once the last line is sent.
  melody.End();
  return 0;
}
