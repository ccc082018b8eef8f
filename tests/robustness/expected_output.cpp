/*
 * Works out the program's output file from its input, independently of the program. A caller takes
 * an object for one direction, calls Begin once, Feed for the input in pieces of any size, and
 * Finish once. Word and letter state lives in the object between Feed calls, so the places where
 * the input is cut do not change the result. Both directions share the header that Begin writes;
 * each closes the RTF group in its own Finish.
 */
#include "expected_output.h"

#include "tests/model/morse_rules.h"

#include <stdexcept>

namespace {

constexpr std::string_view RtfHeader = "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96";
constexpr std::size_t LongestTextWord = 48;
constexpr std::size_t LongestMorseWord = 48;
constexpr std::size_t LongestMorseLetter = 9;

// Each character becomes its token and a "/", and a word gets one more "/". So "e t" gives the
// note of ".", "//", the note of "-" and "/", and Finish adds the last "/" and "*}".
class ExpectedNotes : public ExpectedOutput {
public:
  void Feed(std::string_view input, std::string& output) override {
    for (char byte : input) {
      if (byte == ' ') {
        EndWord(output);
        continue;
      }
      // The 48th character of a word still passes and the 49th throws; only a blank starts the
      // count again.
      if (++wordLength_ > LongestTextWord) {
        throw std::invalid_argument("a text word of more than 48 characters");
      }
      AppendToken(byte, output);
      output.push_back('/');
    }
  }

  void Finish(std::string& output) override {
    EndWord(output);
    output += "*}";
  }

private:
  void EndWord(std::string& output) {
    // Without this test, leading blanks and runs of blanks would each add a "/" for an empty word.
    if (wordLength_ > 0) {
      output.push_back('/');
      wordLength_ = 0;
    }
  }

  // One generator serves the whole output and is asked once for each dot or dash, in output order.
  char Note(char symbol) { return generator_.NoteOf(symbol); }

  void AppendToken(char byte, std::string& output) {
    char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    bool hasCode = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9');
    if (hasCode) {
      const std::string_view code = *model::CodeOf(upper);
      for (char symbol : code) {
        output.push_back(Note(symbol));
      }
      return;
    }
    // A full stop adds nothing itself, but Feed still counts it and writes its "/". Backslash and
    // braces are RTF syntax, so they need a backslash in front.
    switch (byte) {
    case '.':
      return;
    case '-':
      // A dash of the text itself is a dash to the note writer as well.
      output.push_back(Note('-'));
      return;
    case '\\':
    case '{':
    case '}':
      output.push_back('\\');
      output.push_back(byte);
      return;
    default:
      output.push_back(byte);
    }
  }

  model::NoteGenerator generator_;
  std::size_t wordLength_ = 0;
};

class ExpectedText : public ExpectedOutput {
public:
  void Feed(std::string_view input, std::string& output) override {
    for (char byte : input) {
      // Blanks and line ends are dropped even inside a letter: ". -/" reads the same as ".-/".
      if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n') {
        continue;
      }
      if (byte == '/') {
        CloseLetter(output);
      } else if (letter_.size() == LongestMorseLetter) {
        throw std::invalid_argument("a Morse letter of more than 9 signs");
      } else {
        letter_.push_back(byte);
      }
    }
  }

  // The input may end right after a letter's "/": that letter ends its word.
  void Finish(std::string& output) override {
    if (!letter_.empty()) {
      throw std::invalid_argument("a Morse letter without its \"/\" at the end");
    }
    if (lettersInWord_ > 0) {
      output.push_back(' ');
    }
    output.push_back('}');
  }

private:
  // What a "/" means depends on what came before it: the first ends a letter, the next the word, a
  // further one the sentence. Thus ".-/-...///" gives "Ab", then " ", then ". ".
  void CloseLetter(std::string& output) {
    if (!letter_.empty()) {
      AppendLetter(output);
      letter_.clear();
    } else if (lettersInWord_ > 0) {
      output.push_back(' ');
      lettersInWord_ = 0;
    } else {
      output += ". ";
      capitalNext_ = true;
    }
  }

  // A capital waits for the first word that starts with a letter.
  void AppendLetter(std::string& output) {
    if (lettersInWord_ == LongestMorseWord) {
      throw std::invalid_argument("a Morse word of more than 48 letters");
    }
    char character = model::CharacterOfCode(letter_);
    bool isLetter = character >= 'A' && character <= 'Z';
    if (character == '\0') {
      // An unknown code still counts as a letter of the word. Like a digit, it leaves the capital
      // waiting: ".----/.-/" gives "1a", and a later word gets the capital.
      output.push_back('?');
    } else if (isLetter && capitalNext_ && lettersInWord_ == 0) {
      output.push_back(character);
      capitalNext_ = false;
    } else {
      output.push_back(isLetter ? static_cast<char>(character - 'A' + 'a') : character);
    }
    ++lettersInWord_;
  }

  std::string letter_;
  std::size_t lettersInWord_ = 0;
  bool capitalNext_ = true;
};

} // namespace

std::string_view AnswerFor(Direction direction) {
  return direction == Direction::TextToNotes ? "DO M\n" : "Z M\n";
}

void ExpectedOutput::Begin(std::string& output) {
  output += RtfHeader;
  output.push_back('+');
}

std::unique_ptr<ExpectedOutput> ExpectedOutputFor(Direction direction) {
  if (direction == Direction::TextToNotes) {
    return std::make_unique<ExpectedNotes>();
  }
  return std::make_unique<ExpectedText>();
}

// Suits short inputs; for long ones the caller can feed pieces and clear `output` between them.
std::string ExpectedOutputOf(Direction direction, std::string_view input) {
  std::unique_ptr<ExpectedOutput> expected = ExpectedOutputFor(direction);
  std::string output;
  expected->Begin(output);
  expected->Feed(input, output);
  expected->Finish(output);
  return output;
}
