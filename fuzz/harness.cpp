/*
 * Cuts each fuzzer input into console input and an input file, runs the program twice on them and
 * checks what comes out against predictions. FuzzWholeRun drives it: SplitInput builds the case,
 * both runs must be clean and agree, and the answer that ReadDialogue finds then picks one of
 * three checks. These compare the console output and the document's body with what the reference
 * functions expect, and notes made from a plain text are also decoded back. The pitch list in
 * RequirePitchSequence is the state that lives on from one input to the next.
 */
#include "fuzz/harness.h"

#include "fuzz/dialogue.h"
#include "fuzz/note_shape.h"
#include "fuzz/program_runner.h"
#include "fuzz/property_check.h"
#include "fuzz/reference_decoder.h"
#include "tests/model/morse_rules.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The "+" belongs to the header here, so that the body that NormalEndBody cuts out begins with the
// first converted byte.
constexpr std::string_view RtfHeader = "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+";
constexpr std::string_view TextToNotesEnd = "*}";
constexpr std::string_view MorseToTextEnd = "}";

constexpr std::uint8_t LineCountBits = 0x03;
constexpr std::uint8_t CrLfAnswerBit = 0x04;
constexpr std::uint8_t BareAnswerBit = 0x08;
constexpr std::uint8_t NoAnswerBit = 0x10;
constexpr std::uint8_t SpeltInputBit = 0x20;

constexpr std::string_view PlainAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct FuzzCase {
  std::string consoleInput;
  std::string inputFile;
};

void RequireStatus(std::int32_t expected, const RunResult& run) {
  RequireEqual("exit status", std::to_string(expected), std::to_string(run.status));
}

std::string SpellPlain(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    // About one byte in eight is a blank, so that most words are short.
    text.push_back(value >= 224 ? ' ' : PlainAlphabet[value % PlainAlphabet.size()]);
  }
  return text;
}

// The byte's remainder by 40 picks a piece: a code with its closing "/", a bare "/" that can end a
// word, or, for 39 alone, a line break. So byte 0 gives the first code and bytes 39 and 79 each
// give CR LF.
std::string SpellMorse(std::string_view bytes) {
  std::string morse;
  for (char byte : bytes) {
    std::size_t choice = static_cast<unsigned char>(byte) % 40U;
    if (choice < model::MorseCodes.size()) {
      morse += model::MorseCodes[choice];
      morse += '/';
    } else if (choice < 39) {
      morse += '/';
    } else {
      morse += "\r\n";
    }
  }
  return morse;
}

// Up to and with the next line feed, or all that is left.
std::string_view TakeLine(std::string_view& bytes) {
  std::size_t lineFeed = bytes.find('\n');
  std::size_t length = lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
  std::string_view line = bytes.substr(0, length);
  // Shortens the caller's own view, so that the next call goes on after this line. An empty view
  // gives an empty line.
  bytes.remove_prefix(length);
  return line;
}

// A control byte of 0x25, for example, takes one line from the bytes, ends the answer in CR LF and
// spells the rest. Empty input counts as a control byte of 0: no lines before the answer, LF after
// it, and an empty file.
FuzzCase SplitInput(FuzzedMode mode, std::string_view bytes) {
  std::uint8_t control = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
  bytes.remove_prefix(bytes.empty() ? 0 : 1);
  FuzzCase fuzzCase;
  for (int line = 0; line < (control & LineCountBits); ++line) {
    // A line may itself be an answer, and one cut short by the end of the bytes has no line feed
    // and runs into the answer: "abc" becomes "abcDO M".
    fuzzCase.consoleInput += TakeLine(bytes);
  }
  if ((control & NoAnswerBit) == 0) {
    fuzzCase.consoleInput +=
        mode == FuzzedMode::TextToNotes ? TextToNotesAnswer : MorseToTextAnswer;
    // The bare answer wins when the CR LF bit is set too.
    if ((control & BareAnswerBit) == 0) {
      fuzzCase.consoleInput += (control & CrLfAnswerBit) != 0 ? "\r\n" : "\n";
    }
  }
  if ((control & SpeltInputBit) == 0) {
    fuzzCase.inputFile = bytes;
  } else {
    fuzzCase.inputFile = mode == FuzzedMode::TextToNotes ? SpellPlain(bytes) : SpellMorse(bytes);
  }
  return fuzzCase;
}

void RequireCleanRun(std::string_view inputFile, const RunResult& run) {
  RequireEqual("\"vstup.txt\" is left as it was", inputFile, run.inputAfterRun);
  if (run.leakedDescriptor) {
    FailProperty("no file descriptor is left open", "as many open as before the run",
                 "a different number");
  }
}

void RequireSameRuns(const RunResult& first, const RunResult& second) {
  RequireStatus(first.status, second);
  RequireEqual("the same console output twice", first.console, second.console);
  // Compared before the contents, because value_or below would make a missing file equal to an
  // empty one.
  if (first.output.has_value() != second.output.has_value()) {
    FailProperty("\"vystup.rtf\" after both runs or after neither",
                 first.output ? "a file" : "(no vystup.rtf)",
                 second.output ? "a file" : "(no vystup.rtf)");
  }
  RequireEqual("the same \"vystup.rtf\" twice", first.output.value_or(""),
               second.output.value_or(""));
}

// A failed run leaves nothing behind.
void RequireFailedRun(const RunResult& run) {
  RequireStatus(1, run);
  if (run.output) {
    FailProperty("no \"vystup.rtf\" after a failed run", "(no vystup.rtf)", *run.output);
  }
}

// The result is a view into run.output, so the run must outlive it.
std::string_view NormalEndBody(const RunResult& run, std::string_view frameEnd) {
  RequireStatus(0, run);
  if (!run.output) {
    FailProperty("a \"vystup.rtf\" after a normal end", "a file", "(no vystup.rtf)");
  }
  std::string_view output = *run.output;
  if (!output.starts_with(RtfHeader)) {
    FailProperty("\"vystup.rtf\" starts with the header and \"+\"", RtfHeader, output);
  }
  // Both removals below need room of their own: the size must cover the header and the end
  // together.
  if (!output.ends_with(frameEnd) || output.size() < RtfHeader.size() + frameEnd.size()) {
    FailProperty("\"vystup.rtf\" ends the frame", frameEnd, output);
  }
  output.remove_prefix(RtfHeader.size());
  output.remove_suffix(frameEnd.size());
  return output;
}

// The k-th note of any run has the pitch of the k-th note of every other
// run: the generator starts afresh and draws once per note.
void RequirePitchSequence(const std::vector<std::size_t>& pitches) {
  // Kept for the whole process, so that a run is also held against the runs of earlier inputs. It
  // grows to the longest sequence seen: with 3 known pitches and 5 new ones, the first 3 are
  // compared and the last 2 appended.
  static std::vector<std::size_t> known;
  for (std::size_t k = 0; k < std::min(known.size(), pitches.size()); ++k) {
    if (known[k] != pitches[k]) {
      FailProperty("the k-th note of every run has the same pitch",
                   std::string(1, DotNotes[known[k]]), std::string(1, DotNotes[pitches[k]]));
    }
  }
  if (pitches.size() > known.size()) {
    known.insert(known.end(), pitches.begin() + static_cast<std::ptrdiff_t>(known.size()),
                 pitches.end());
  }
}

std::string ShapeText(const NoteShape& shape) {
  std::string text;
  for (const ShapeUnit& unit : shape.body) {
    text.push_back(unit.slot == ShapeSlot::Literal   ? unit.byte
                   : unit.slot == ShapeSlot::DotNote ? '.'
                                                     : '-');
  }
  return text;
}

void RequireNoteShape(const NoteShape& shape, std::string_view body) {
  std::vector<std::size_t> pitches;
  // A body of another length skips the loop and fails below.
  bool matches = shape.body.size() == body.size();
  for (std::size_t k = 0; matches && k < body.size(); ++k) {
    const ShapeUnit& unit = shape.body[k];
    if (unit.slot == ShapeSlot::Literal) {
      matches = body[k] == unit.byte;
      continue;
    }
    std::string_view notes = unit.slot == ShapeSlot::DotNote ? DotNotes : DashNotes;
    std::size_t pitch = notes.find(body[k]);
    matches = pitch != std::string_view::npos;
    // A pitch is the note's place in its own list of notes, dot or dash. A byte that is no such
    // note pushes npos, but the failure below comes before the pitches are used.
    pitches.push_back(pitch);
  }
  if (!matches) {
    FailProperty("the notes of the text (\".\" any dot note, \"-\" any dash note)",
                 ShapeText(shape), body);
  }
  RequirePitchSequence(pitches);
}

// Bytes that are no notes stay as they are, so that RequireRoundTrip can find a stray one.
std::string NotesAsMorse(std::string_view body) {
  std::string morse(body);
  for (char& byte : morse) {
    if (DotNotes.find(byte) != std::string_view::npos) {
      byte = '.';
    } else if (DashNotes.find(byte) != std::string_view::npos) {
      byte = '-';
    }
  }
  return morse;
}

// The notes, read as Morse, give the text back: by the harness's own
// decoder, and by the program's other mode.
void RequireRoundTrip(std::string_view text, std::string_view body) {
  std::string morse = NotesAsMorse(body);
  if (morse.find_first_not_of(".-/") != std::string::npos) {
    FailProperty("the notes of a plain text are Morse", "only notes and \"/\"", body);
  }
  std::string expected = ExpectedRoundTrip(text);
  ReferenceDecoding decoded = DecodeMorseReference(morse);
  if (decoded.stops) {
    FailProperty("the notes of a plain text decode without a stop", expected, "a word too long");
  }
  RequireEqual("the notes decode to the text", expected, decoded.body);
  RunResult back = RunWholeProgram(std::string(MorseToTextAnswer) + "\n", morse);
  RequireCleanRun(morse, back);
  RequireEqual("the program's Morse-to-text mode gives the text back", expected,
               NormalEndBody(back, MorseToTextEnd));
}

// The shape foretells whether a word is too long. If so, the console must end with the line for it
// and no document may remain, so there is no body to compare.
void CheckTextToNotes(std::string_view input, const Dialogue& dialogue, const RunResult& run) {
  NoteShape shape = ExpectedNoteShape(input);
  RequireEqual("console output", DialogueOutput(dialogue) + (shape.stops ? OverlongWordLine() : ""),
               run.console);
  if (shape.stops) {
    RequireFailedRun(run);
    return;
  }
  std::string_view body = NormalEndBody(run, TextToNotesEnd);
  RequireNoteShape(shape, body);
  if (IsRoundTripText(input)) {
    RequireRoundTrip(input, body);
  }
}

void CheckMorseToText(std::string_view input, const Dialogue& dialogue, const RunResult& run) {
  ReferenceDecoding decoded = DecodeMorseReference(input);
  RequireEqual("console output",
               DialogueOutput(dialogue) + (decoded.stops ? OverlongWordLine() : ""), run.console);
  if (decoded.stops) {
    RequireFailedRun(run);
    return;
  }
  RequireEqual("the decoded text", decoded.body, NormalEndBody(run, MorseToTextEnd));
}

void CheckConsoleInputEnd(const Dialogue& dialogue, const RunResult& run) {
  std::string prompts = DialogueOutput(dialogue);
  std::string_view console = run.console;
  // The prompts are tested first because substr throws when its start lies past the end of the
  // console text.
  if (!console.starts_with(prompts) ||
      !IsIoErrorReport(console.substr(prompts.size()), "Read beyond end of file.")) {
    FailProperty(
        "console output: the prompts, then the report of the console input's end",
        prompts + "Exception EInOutError in module ... at XXXXXXXX.\nRead beyond end of file.\r\n",
        console);
  }
  RequireFailedRun(run);
}

} // namespace

void FuzzWholeRun(FuzzedMode mode, const std::uint8_t* data, std::size_t size) {
  FuzzCase fuzzCase = SplitInput(mode, {reinterpret_cast<const char*>(data), size});
  RunResult first = RunWholeProgram(fuzzCase.consoleInput, fuzzCase.inputFile);
  RunResult second = RunWholeProgram(fuzzCase.consoleInput, fuzzCase.inputFile);
  RequireCleanRun(fuzzCase.inputFile, first);
  RequireCleanRun(fuzzCase.inputFile, second);
  // Once the runs are known to agree, the checks below need to look at the first one only.
  RequireSameRuns(first, second);

  Dialogue dialogue = ReadDialogue(fuzzCase.consoleInput);
  // The mode chose only the answer that SplitInput appends. A line before it can hold the other
  // answer, so the check follows what the console input really says.
  switch (dialogue.answer) {
  case Answer::TextToNotes:
    CheckTextToNotes(fuzzCase.inputFile, dialogue, first);
    break;
  case Answer::MorseToText:
    CheckMorseToText(fuzzCase.inputFile, dialogue, first);
    break;
  case Answer::None:
    CheckConsoleInputEnd(dialogue, first);
    break;
  }
}
