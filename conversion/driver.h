#pragma once

// The conversion of one run: its files, the RTF frame, the question and the
// word loop of the chosen direction.

#include "channels/text_channel.h"
#include "conversion/alphabet.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"

#include <cstdint>

class FailureReporter;

// The way a run converts: asked at the prompt, or given.
enum class Direction { Asked, ToMorse, FromMorse };

// What a run with a direction adds to the conversion: its files, opened
// and closed as one unit, and the outputs that go along with the notes.
// The driver is given it; the dialogue has none.
class RunOutputs {
public:
  virtual ~RunOutputs() = default;
  // Opens the run's input and every output, the document among them.
  virtual void OpenFiles() = 0;
  // Morse to text: the decoded words as plain text, not RTF.
  virtual bool Plain() const = 0;
  // The alphabet of both directions.
  virtual AlphabetName Alphabet() const = 0;
  // Morse to text: makes the input read as the slash notation that the
  // decoder reads, whatever notation it is in.
  virtual void StartReading(InputText& input) = 0;
  // Puts the head of every further output.
  virtual void Start() = 0;
  // Whether the further outputs take the words: a run without them pays one
  // test a word.
  virtual bool TakesWords() const = 0;
  // A word of text to notes, as its characters and as the notes written for
  // it.
  virtual void Word(const WordState& word, const WordNotes& notes) = 0;
  // The end of the notes in every further output.
  virtual void Finish() = 0;
  // Writes out every output, then closes the input and every output.
  virtual void CloseFiles() = 0;
};

// The state of one conversion, made fresh for each run with the console
// and the two files it is given: the input as the converters read it, the
// word state and the state of the note generator. It stays where it was
// made: its parts point at each other.
struct Conversion {
  Conversion(Console& runConsole, TextChannel& inputFile, TextChannel& outputFile,
             FailureReporter& reporter)
      : console(runConsole), InputFile(inputFile), OutputFile(outputFile),
        input(inputFile, reporter) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  Console& console;
  TextChannel& InputFile;
  TextChannel& OutputFile;
  InputText input;
  WordState word;
  // The whole state of the note generator; 0 at the start of every run.
  std::uint32_t RandomState = 0;
  WordNotes notes;
  // The dialogue's is the basic one.
  AlphabetName alphabet = AlphabetName::Basic;
};

// The whole conversion of a run, from opening the files to the end of the
// program. Asked, it is the dialogue on "vstup.txt" and "vystup.rtf": the
// question comes after the files are open and the frame is started. With
// its direction given, the same conversion runs without the question, on the
// files and with the further outputs of `outputs`.
void RunConversion(Conversion& run, Direction direction, RunOutputs* outputs);
// Releases the dialogue's files at the end of the run; an unfinished output
// is taken back.
void ReleaseDialogueFiles(Conversion& run);
