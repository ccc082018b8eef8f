/*
 * Models the console side of a run. ReadDialogue reads lines until one is an answer and counts
 * those before it; DialogueOutput turns that count into the expected prompts. IsIoErrorReport
 * matches an error report piece by piece, since its address may differ.
 */
#include "fuzz/dialogue.h"

#include "tests/model/morse_rules.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Prompt =
    "Chces-li prekladat z textu do morzeovky, napis \"DO M\" a enter. "
    "V opacnem pripade napis \"Z M\" a enter";
constexpr std::string_view RetryLine = "Chyba je mezi klavesnici a zidli. Zopakuju ti to znovu.";
constexpr std::string_view OverlongWordText = "Asi jsi to prehnal s delkou slova. HROUTIM SE!";
constexpr std::size_t PositionDigits = 8;

struct LineReader {
  std::string_view bytes;
  std::size_t next = 0;

  // A byte 26 ends the data and stays where it is; a CR is left out
  // wherever it stands.
  bool AtEnd() const { return next == bytes.size() || bytes[next] == model::EndOfDataByte; }

  // A last line without a line feed still counts: "DO M" followed by byte 26 gives "DO M".
  std::string Line() {
    std::string line;
    while (!AtEnd()) {
      char byte = bytes[next++];
      if (byte == '\n') {
        break;
      }
      // Dropped in mid-line too, so "DO", CR, " M" reads as the answer "DO M".
      if (byte != '\r') {
        line.push_back(byte);
      }
    }
    return line;
  }
};

bool IsUpperHexDigit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
}

std::string ModuleName() {
  // The link leads to the running executable; only its file name stands in the report.
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// On a mismatch the text is left as it was.
bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

} // namespace

Dialogue ReadDialogue(std::string_view consoleInput) {
  Dialogue dialogue;
  LineReader reader{consoleInput};
  while (!reader.AtEnd()) {
    std::string line = reader.Line();
    // The whole line must match, case and blanks included; "do m" or an empty line counts as
    // rejected.
    if (line == TextToNotesAnswer) {
      dialogue.answer = Answer::TextToNotes;
      return dialogue;
    }
    if (line == MorseToTextAnswer) {
      dialogue.answer = Answer::MorseToText;
      return dialogue;
    }
    ++dialogue.rejectedLines;
  }
  return dialogue;
}

std::string DialogueOutput(const Dialogue& dialogue) {
  std::string rejected =
      std::string(Prompt) + std::string(LineEnd) + std::string(RetryLine) + std::string(LineEnd);
  std::string output;
  // Two rejected lines give prompt, retry, prompt, retry and then the last prompt, five lines in
  // all.
  for (std::size_t k = 0; k < dialogue.rejectedLines; ++k) {
    output += rejected;
  }
  return output + std::string(Prompt) + std::string(LineEnd);
}

std::string OverlongWordLine() { return std::string(OverlongWordText) + std::string(LineEnd); }

bool IsIoErrorReport(std::string_view report, std::string_view message) {
  if (!ConsumePrefix(report, "Exception EInOutError in module " + ModuleName() + " at ")) {
    return false;
  }
  std::string_view position = report.substr(0, PositionDigits);
  // The cut may be shorter than eight digits when the report ends early, hence the size test.
  if (position.size() != PositionDigits ||
      !std::all_of(position.begin(), position.end(), IsUpperHexDigit)) {
    return false;
  }
  report.remove_prefix(PositionDigits);
  // Equality, not a prefix test: nothing may follow the message. The first line ends in a bare LF,
  // the message in CR LF.
  return report == ".\n" + std::string(message) + std::string(LineEnd);
}
