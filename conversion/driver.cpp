#include "conversion/driver.h"

#include "channels/check_io.h"
#include "channels/program_end.h"
#include "conversion/companions.h"
#include "conversion/console_line.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "conversion/melody_writers.h"
#include "conversion/run_files.h"
#include "conversion/word_state.h"

#include <string_view>

TextChannel OutputFile;
std::string ModeAnswer;
RunRequest Request;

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

enum class Mode { ToMorse, FromMorse };

WordNotes CurrentNotes;

void WriteOutputText(std::string_view text) {
  PutText(OutputFile, text);
  EndStatement(OutputFile);
  CheckIo();
}

void WriteOutputChar(char byte) {
  PutChar(OutputFile, byte);
  EndStatement(OutputFile);
  CheckIo();
}

// A word's notes and each "/" are write statements of their own; where the
// channel can take them at once, they are put in one call.
void PutWordNotes(const WordNotes& notes) {
  if (PutAtOnce(OutputFile, {notes.bytes.data(), notes.size})) [[likely]] {
    CheckIo();
    return;
  }
  std::size_t offset = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(WordLength); ++k) {
    WriteOutputText({notes.bytes.data() + offset, notes.textLengths[k]});
    WriteOutputChar('/');
    offset += notes.textLengths[k] + 1U;
  }
  WriteOutputChar('/');
}

// Each character and the blank behind the word are write statements of
// their own, put in one call where the channel can take them at once.
void PutDecodedWord() {
  auto length = static_cast<std::size_t>(WordLength);
  WordText[length] = ' ';
  if (PutAtOnce(OutputFile, {WordText.data(), length + 1})) [[likely]] {
    CheckIo();
    return;
  }
  for (std::size_t k = 0; k <= length; ++k) {
    WriteOutputChar(WordText[k]);
  }
}

// The input is opened first, so that a missing one leaves an old output as
// it was.
void OpenFiles() {
  BindName(InputFile, InputFileName);
  BindName(OutputFile, OutputFileName);
  OpenForReading(InputFile);
  CheckIo();
  CreateForWriting(OutputFile);
  CheckIo();
}

void StartFrame() {
  WriteOutputText(RtfHeader);
  WriteOutputChar('+');
}

// Plain text has no frame: only the line end after the last word.
void StartDocument() {
  if (!Request.plain) {
    StartFrame();
  }
}

Mode AskForMode() {
  for (;;) {
    WriteConsoleLine(ModePrompt);
    ModeAnswer = FetchLine(ConsoleInput);
    CheckIo();
    if (ModeAnswer == ToMorseAnswer) {
      return Mode::ToMorse;
    }
    if (ModeAnswer == FromMorseAnswer) {
      return Mode::FromMorse;
    }
    WriteConsoleLine(RetryLine);
  }
}

void ConvertTextToNotes() {
  while (ReadTextWord(WordChars)) {
    TextWordToNotes(WordChars, CurrentNotes);
    PutWordNotes(CurrentNotes);
    if (CompanionsOn) [[unlikely]] {
      HandWordToCompanions(WordChars, CurrentNotes);
    }
    if (InputAtEnd()) {
      return;
    }
  }
}

void ConvertMorseToText() {
  CapitalNext = true;
  while (ReadMorseWord(WordKeys)) {
    MorseWordToText(WordKeys, WordText);
    PutDecodedWord();
    if (InputAtEnd()) {
      return;
    }
  }
}

void Convert(Mode mode) {
  if (mode == Mode::ToMorse) {
    ConvertTextToNotes();
  } else {
    ConvertMorseToText();
  }
}

void FinishFrame(Mode mode) {
  if (mode == Mode::ToMorse) {
    WriteOutputChar('*');
  }
  WriteOutputChar('}');
}

void FinishDocument(Mode mode) {
  if (Request.plain) {
    WriteOutputChar('\n');
  } else {
    FinishFrame(mode);
  }
}

void CloseFiles() {
  CloseChannel(InputFile);
  CheckIo();
  CloseChannel(OutputFile);
  CheckIo();
}

// The dialogue: the question comes after the files are open and the frame
// is started.
void RunDialogue() {
  OpenFiles();
  StartFrame();
  Mode mode = AskForMode();
  SkipInputByteOrderMark();
  Convert(mode);
  FinishFrame(mode);
  CloseFiles();
  EndProgram(0);
}

// The same conversion without the question, with every output of the
// request.
void RunWithDirection() {
  OpenRunFiles();
  Mode mode = Request.direction == Direction::ToNotes ? Mode::ToMorse : Mode::FromMorse;
  // Each melody output gets its head now, and its events from the notes on.
  MelodyWriters writers;
  StartCompanions();
  StartDocument();
  SkipInputByteOrderMark();
  Convert(mode);
  FinishDocument(mode);
  FinishCompanions();
  CloseRunFiles();
  EndProgram(0);
}

} // namespace

void ResetConversion() {
  InputFile = TextChannel{};
  InputLineBreaks = 0;
  OutputFile = TextChannel{};
  KeyFile = TextChannel{};
  MidiFile = TextChannel{};
  MusicXmlFile = TextChannel{};
  SvgFile = TextChannel{};
  PdfFile = TextChannel{};
  ModeAnswer.clear();
  ResetWordState();
  ResetCompanions();
  RandomState = 0;
}

void RunConversion() {
  if (Request.direction == Direction::Asked) {
    RunDialogue();
  } else {
    RunWithDirection();
  }
}

void CleanUpConversion() {
  if (Request.direction == Direction::Asked) {
    ReleaseChannel(OutputFile);
    ReleaseChannel(InputFile);
  } else {
    ReleaseRunFiles();
  }
}
