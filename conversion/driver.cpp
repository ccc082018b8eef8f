#include "conversion/driver.h"

#include "channels/check_io.h"
#include "channels/program_end.h"
#include "conversion/companions.h"
#include "conversion/console_line.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "conversion/melody_writers.h"
#include "conversion/rtf_unicode.h"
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

// The text's own backslashes and braces pass through as tokens; unescaped
// they would close the document or start control words. A character of
// several bytes is escaped only here, after the notes were drawn: the
// escape's "-" is no dash.
void WritePassedThrough(std::string_view text) {
  if (text.size() > 1) {
    WriteOutputText(RtfUnicodeEscape(text).View());
  } else if (text[0] == '\\' || text[0] == '{' || text[0] == '}') {
    const char escaped[] = {'\\', text[0]};
    WriteOutputText({escaped, sizeof escaped});
  } else {
    WriteOutputText(text);
  }
}

void WriteNoteString(const MorseToken& notes) {
  if (notes.IsPassedThrough()) [[unlikely]] {
    WritePassedThrough(notes.View());
  } else {
    WriteOutputText(notes.View());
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
    TextWordToMorse(WordChars, WordTokens);
    for (std::size_t k = 0; k < static_cast<std::size_t>(WordLength); ++k) {
      MorseToken notes = MorseToNotes(WordTokens[k]);
      WriteNoteString(notes);
      WriteOutputChar('/');
      if (CompanionsOn) [[unlikely]] {
        HandTokenToCompanions(WordTokens[k], notes);
      }
    }
    WriteOutputChar('/');
    if (CompanionsOn) [[unlikely]] {
      HandWordEndToCompanions();
    }
    if (InputAtEnd()) {
      return;
    }
  }
}

// Each character and the blank behind the word are write statements of
// their own, put in one call.
void WriteDecodedWord() {
  auto length = static_cast<std::size_t>(WordLength);
  WordText[length] = ' ';
  PutCharStatements(OutputFile, {WordText.data(), length + 1});
  CheckIo();
}

void ConvertMorseToText() {
  CapitalNext = true;
  while (ReadMorseWord(WordKeys)) {
    MorseWordToText(WordKeys, WordText);
    WriteDecodedWord();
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
