#include "conversion/driver.h"

#include "channels/check_io.h"
#include "channels/checked_io.h"
#include "channels/program_end.h"
#include "conversion/decoder.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view InputFileName = "vstup.txt";
constexpr std::string_view OutputFileName = "vystup.rtf";
constexpr std::string_view RtfHeader = "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96";
constexpr std::string_view ModePrompt =
    "Chces-li prekladat z textu do morzeovky, napis \"DO M\" a enter. "
    "V opacnem pripade napis \"Z M\" a enter";
constexpr std::string_view RetryLine = "Chyba je mezi klavesnici a zidli. Zopakuju ti to znovu.";
constexpr std::string_view ToMorseAnswer = "DO M";
constexpr std::string_view FromMorseAnswer = "Z M";

// A word's notes and each "/" are write statements of their own; where the
// channel can take them at once, they are put in one call. Inline: the
// basic alphabet's loop keeps it in place, though every alphabet's calls it.
inline void PutWordNotes(TextChannel& output, const WordNotes& notes, std::int32_t wordLength) {
  if (PutAtOnce(output, {notes.bytes.data(), notes.size})) [[likely]] {
    CheckIo(output);
    return;
  }
  std::size_t offset = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(wordLength); ++k) {
    WriteChecked(output, {notes.bytes.data() + offset, notes.textLengths[k]});
    WriteCharChecked(output, '/');
    offset += notes.textLengths[k] + 1U;
  }
  WriteCharChecked(output, '/');
}

// Each character and the blank behind the word are write statements of
// their own, put in one call where the channel can take them at once.
// `io` is the pending error of the run's channels, the output's among them.
void PutDecodedWord(TextChannel& output, IoStatus& io, WordState& word) {
  auto length = static_cast<std::size_t>(word.WordLength);
  word.WordText[length] = ' ';
  if (PutAtOnce(output, word.WordText, length + 1)) [[likely]] {
    CheckIo(io);
    return;
  }
  for (std::size_t k = 0; k <= length; ++k) {
    WriteCharChecked(output, word.WordText[k]);
  }
}

// The input is opened first, so that a missing one leaves an old output as
// it was.
void OpenFiles(Conversion& run) {
  BindName(run.InputFile, InputFileName);
  BindName(run.OutputFile, OutputFileName);
  OpenForReading(run.InputFile);
  CheckIo(run.InputFile);
  CreateForWriting(run.OutputFile);
  CheckIo(run.OutputFile);
}

void StartFrame(TextChannel& output) {
  WriteChecked(output, RtfHeader);
  WriteCharChecked(output, '+');
}

Direction AskForMode(Console& console) {
  for (;;) {
    WriteLineChecked(console.ConsoleOutput, ModePrompt);
    std::string answer = FetchLine(console.ConsoleInput);
    CheckIo(console.ConsoleInput);
    if (answer == ToMorseAnswer) {
      return Direction::ToMorse;
    }
    if (answer == FromMorseAnswer) {
      return Direction::FromMorse;
    }
    WriteLineChecked(console.ConsoleOutput, RetryLine);
  }
}

// The loop of an alphabet beside the basic one, which the basic one's loop
// does not pay for.
void ConvertTextToNotesIn(Conversion& run, RunOutputs* outputs) {
  while (ReadTextWord(run.input, run.word, run.alphabet)) {
    TextWordToNotes(run.word, run.RandomState, run.notes, run.alphabet);
    PutWordNotes(run.OutputFile, run.notes, run.word.WordLength);
    if (outputs != nullptr && outputs->TakesWords()) {
      outputs->Word(run.word, run.notes);
    }
    if (InputAtEnd(run.input)) {
      return;
    }
  }
}

// The parts of the run are taken once, so that the loop keeps them at hand.
void ConvertTextToNotes(Conversion& run, RunOutputs* outputs) {
  const bool outputsTakeWords = outputs != nullptr && outputs->TakesWords();
  InputText& input = run.input;
  WordState& word = run.word;
  WordNotes& notes = run.notes;
  TextChannel& output = run.OutputFile;
  if (run.alphabet != AlphabetName::Basic) {
    ConvertTextToNotesIn(run, outputs);
    return;
  }
  while (ReadTextWord(input, word)) {
    TextWordToNotes(word, run.RandomState, notes);
    PutWordNotes(output, notes, word.WordLength);
    if (outputsTakeWords) [[unlikely]] {
      outputs->Word(word, notes);
    }
    if (InputAtEnd(input)) {
      return;
    }
  }
}

// The loop of an alphabet beside the basic one, whose signs may decode to
// several characters, and which the basic one's loop does not pay for.
void ConvertMorseToTextIn(Conversion& run) {
  WordState& word = run.word;
  word.CapitalNext = true;
  while (ReadMorseWord(run.input, word)) {
    MorseWordToText(word, run.alphabet);
    const auto length = static_cast<std::size_t>(word.WordTextLength);
    word.WordText[length] = ' ';
    WriteChecked(run.OutputFile, {word.WordText.data(), length + 1});
    if (InputAtEnd(run.input)) {
      return;
    }
  }
}

void ConvertMorseToText(Conversion& run) {
  if (run.alphabet != AlphabetName::Basic) {
    ConvertMorseToTextIn(run);
    return;
  }
  InputText& input = run.input;
  WordState& word = run.word;
  TextChannel& output = run.OutputFile;
  // The pending error of the run's channels, for the end test of the input.
  IoStatus& io = input.io;
  word.CapitalNext = true;
  while (ReadMorseWord(input, word)) {
    MorseWordToText(word);
    PutDecodedWord(output, io, word);
    const bool atEnd = AtInputEnd(input.InputFile);
    CheckIo(io);
    if (atEnd) {
      return;
    }
  }
}

// A decoded word that holds only sentence marks, which plain text writes
// directly after what comes before it.
bool OnlySentenceMarks(const WordState& word) {
  const auto length = static_cast<std::size_t>(word.WordTextLength);
  for (std::size_t k = 0; k < length; ++k) {
    if (word.WordText[k] != '.') {
      return false;
    }
  }
  return length > 0;
}

// Plain text reads as text: one blank between words, a sentence mark right
// after the word before it ("oak." and "oak.."), alone only at the very
// start, and no blank at the end.
void ConvertMorseToPlainText(Conversion& run) {
  InputText& input = run.input;
  WordState& word = run.word;
  TextChannel& output = run.OutputFile;
  word.CapitalNext = true;
  bool first = true;
  while (ReadMorseWord(input, word)) {
    MorseWordToText(word, run.alphabet);
    if (!first && !OnlySentenceMarks(word)) {
      WriteCharChecked(output, ' ');
    }
    first = false;
    WriteChecked(output, {word.WordText.data(), static_cast<std::size_t>(word.WordTextLength)});
    if (InputAtEnd(input)) {
      return;
    }
  }
}

void Convert(Conversion& run, Direction direction, RunOutputs* outputs) {
  if (direction == Direction::ToMorse) {
    ConvertTextToNotes(run, outputs);
  } else if (outputs != nullptr && outputs->Plain()) {
    ConvertMorseToPlainText(run);
  } else {
    ConvertMorseToText(run);
  }
}

void FinishFrame(TextChannel& output, Direction direction) {
  if (direction == Direction::ToMorse) {
    WriteCharChecked(output, '*');
  }
  WriteCharChecked(output, '}');
}

void CloseFiles(Conversion& run) {
  CloseChannel(run.InputFile);
  CheckIo(run.InputFile);
  CloseChannel(run.OutputFile);
  CheckIo(run.OutputFile);
}

void RunDialogue(Conversion& run) {
  OpenFiles(run);
  StartFrame(run.OutputFile);
  Direction direction = AskForMode(run.console);
  SkipInputByteOrderMark(run.input);
  Convert(run, direction, nullptr);
  FinishFrame(run.OutputFile, direction);
  CloseFiles(run);
  EndProgram(0);
}

// Plain text has no frame: only the line end after the last word.
void RunWithDirection(Conversion& run, Direction direction, RunOutputs& outputs) {
  run.alphabet = outputs.Alphabet();
  outputs.OpenFiles();
  outputs.Start();
  if (!outputs.Plain()) {
    StartFrame(run.OutputFile);
  }
  SkipInputByteOrderMark(run.input);
  if (direction == Direction::FromMorse) {
    outputs.StartReading(run.input);
  }
  Convert(run, direction, &outputs);
  if (outputs.Plain()) {
    WriteCharChecked(run.OutputFile, '\n');
  } else {
    FinishFrame(run.OutputFile, direction);
  }
  outputs.Finish();
  outputs.CloseFiles();
  EndProgram(0);
}

} // namespace

void RunConversion(Conversion& run, Direction direction, RunOutputs* outputs) {
  if (direction == Direction::Asked) {
    RunDialogue(run);
  } else {
    RunWithDirection(run, direction, *outputs);
  }
}

void ReleaseDialogueFiles(Conversion& run) {
  ReleaseChannel(run.OutputFile);
  ReleaseChannel(run.InputFile);
}
