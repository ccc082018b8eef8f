// Draws a melody given in the notes' own letters as an SVG picture and a
// PDF document, for the checks of the pictures with real readers.
//
// Usage: draw_melody NOTES SVG_FILE PDF_FILE [TITLE]
// NOTES: a note letter is a note, "/" a bar line, "|" a line break of the
// text, any other character (its UTF-8 bytes) words; the end of NOTES is the
// end of the melody.

#include "channels/output_target.h"
#include "melody/engraving.h"
#include "melody/melody_front_end.h"
#include "melody/note_letter.h"
#include "melody/pdf_device.h"
#include "melody/svg_device.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

class FileTarget final : public OutputTarget {
public:
  explicit FileTarget(const char* path) : path_(path), file_(path, std::ios::binary) { Check(); }

  void Put(std::string_view bytes) override {
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_ += bytes.size();
    Check();
  }
  void PutAt(std::uint64_t offset, std::string_view bytes) override {
    file_.seekp(static_cast<std::streamoff>(offset));
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.seekp(0, std::ios::end);
    Check();
  }
  std::uint64_t Size() const override { return size_; }
  [[noreturn]] void Refuse(Fault reason) override { Stop(WordsOf(reason)); }

private:
  [[noreturn]] void Stop(std::string_view reason) const {
    std::cerr << path_ << ": " << reason << '\n';
    std::exit(1);
  }
  void Check() {
    if (!file_) {
      Stop("cannot write");
    }
  }

  std::string path_;
  std::ofstream file_;
  std::uint64_t size_ = 0;
};

// The length of the UTF-8 character that starts with `lead`; 1 for a byte
// that starts none.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0) {
    return lead < 0xF0 ? 3 : 1;
  }
  return lead >= 0xC0 ? 2 : 1;
}

void Play(std::string_view notes, MelodySink& sink) {
  MelodyFrontEnd melody;
  melody.Add(sink);
  for (std::size_t i = 0; i < notes.size();) {
    const char c = notes[i];
    if (c == '/') {
      melody.BarLine();
      ++i;
    } else if (c == '|') {
      melody.LineBreak();
      ++i;
    } else if (std::optional<MelodyNote> note = NoteOfLetter(c)) {
      melody.Note(*note);
      ++i;
    } else {
      const std::size_t length = CharacterLength(static_cast<unsigned char>(c));
      melody.Words(notes.substr(i, length));
      i += length;
    }
  }
  melody.End();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "Usage: draw_melody NOTES SVG_FILE PDF_FILE [TITLE]\n";
    return 2;
  }
  ScoreHeading heading;
  if (argc == 5) {
    heading.title = argv[4];
  }
  FileTarget svgFile(argv[2]);
  FileTarget pdfFile(argv[3]);
  // One engraving for both pictures, as a run draws them.
  SvgDevice svg(svgFile, heading);
  PdfDevice pdf(pdfFile, heading);
  Engraving engraving({{&svg, SvgDevice::PagedA4}, {&pdf, PdfDevice::PagedA4}}, heading);
  Play(argv[1], engraving);
  return 0;
}
