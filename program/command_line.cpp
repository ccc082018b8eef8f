/*
 * Turns the arguments of the process into one run and its exit status. RunCommandLine prepares the
 * process, takes the arguments as UTF-8 and gives them to ParseArguments, whose outcome decides
 * what follows: a text on standard output, a refusal on standard error, or RunProgram with the
 * parsed request. The help is put together only when it is asked for, from two fixed parts around
 * lines made from the FurtherOutputs table, so a row added there shows up in the help without a
 * change here.
 */
#include "program/command_line.h"

#include "channels/failure_line.h"
#include "channels/program_end.h"
#include "channels/take_back.h"
#include "outputs/output_table.h"
#include "platform/platform.h"
#include "program/arguments.h"
#include "program/run_program.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Has to stay the 2 that the last line of UsageTail promises for wrong arguments.
constexpr std::int32_t UsageStatus = 2;

constexpr std::string_view UsageHead =
    "Usage: morsenotes\n"
    "  or:  morsenotes --to-notes [OPTION]...\n"
    "  or:  morsenotes --to-text [OPTION]...\n"
    "\n"
    "Converts text to Morse notes, an RTF document in the music font \"noty\", or\n"
    "Morse code (\".\" and \"-\", \"/\" after each letter), or the MIDI file or the\n"
    "MusicXML score of its notes, back to text.\n"
    "\n"
    "With no option it converts \"vstup.txt\" in the current folder into\n"
    "\"vystup.rtf\" and asks which way; answer on the console:\n"
    "  DO M   text to Morse notes\n"
    "  Z M    Morse code to text\n"
    "\n"
    "      --to-notes       text to notes, without the question\n"
    "      --to-text        Morse to text, without the question\n"
    "  -i, --input=FILE     read FILE instead of vstup.txt (\"-\": standard input)\n"
    "  -o, --output=FILE    write FILE instead of vystup.rtf (\"-\": standard output)\n";

constexpr std::string_view UsageTail =
    "      --tempo=BPM      quarter notes a minute in the MIDI and WAV files and the\n"
    "                       score (20 to 400; 120)\n"
    "      --instrument=N   the General MIDI program that plays the MIDI file, and\n"
    "                       the WAV file's timbre (1 to 128; 1, the piano)\n"
    "      --title=TEXT     a title for the score, the pictures and the MIDI track\n"
    "      --notation=NAME  how Morse is written: slashes, spaces or lines (the key\n"
    "                       in slashes, and the Morse read recognised, when left out)\n"
    "      --alphabet=NAME  basic (letters and digits; when left out), itu (and\n"
    "                       punctuation and prosigns such as <SK>) or czech (and CH)\n"
    "      --plain          with --to-text: write the decoded words as plain text,\n"
    "                       not RTF (to standard output unless -o is given)\n"
    "      --check          with --to-text from a MIDI file or a score: fail unless\n"
    "                       its pitches are those that its decoded text gives\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the version\n"
    "\n"
    "With a direction nothing is asked, standard output carries only an output\n"
    "named \"-\", and a failure is one line on standard error.\n"
    "Exit status: 0 done; 1 a failure, no unfinished file left; 2 wrong arguments.\n";

// Where the descriptions of the options start.
constexpr std::size_t UsageColumn = 23;

// The head, a line for each further output of the table, and the tail.
std::string UsageText() {
  std::string text(UsageHead);
  for (const OutputRow& row : FurtherOutputs) {
    std::string line = "      --";
    line.append(row.option).append("=FILE");
    // Pads to the column, or by one space where the option already reaches it. A 4-letter option
    // makes 8 + 4 + 5 = 17 characters and is filled to 23; a 10-letter one makes 23 and gets 24,
    // so the description never touches "=FILE".
    line.resize(std::max(UsageColumn, line.size() + 1), ' ');
    text.append(line).append(row.usage).push_back('\n');
  }
  text.append(UsageTail);
  return text;
}

// Builds both lines before writing, so that they go out in a single call, and gives the caller the
// status to return.
std::int32_t RefuseArguments(const Failure& problem) {
  std::string lines = "morsenotes: ";
  lines.append(problem.Text()).append("\nTry 'morsenotes --help'.\n");
  RememberFailure({}, problem);
  platform::WriteStandardError(lines);
  return UsageStatus;
}

// The usage text and the version go to standard output; one that cannot
// take them is a failure, as with other tools, and a reader that has gone
// ends it quietly.
std::int32_t Print(std::string_view text) {
  platform::Handle output = platform::NoHandle;
  // Zero means success for both calls, so one variable carries the first failure down: without a
  // handle the write is skipped and the reason for that is what gets reported.
  platform::ErrorNumber failure = platform::StandardOutput(output);
  if (failure == 0) {
    failure = platform::WriteBytes(output, text.data(), static_cast<std::uint32_t>(text.size()));
  }
  if (failure == 0) {
    return 0;
  }
  const platform::FailureCause cause = CauseOfTransferFailure(failure);
  if (cause.kind != platform::FailureKind::ReaderGone) {
    WriteFailureLine("standard output", cause);
  }
  // A reader that has gone is spared the message but not the status, so the caller still sees that
  // the text was not delivered.
  return FailureStatus;
}

} // namespace

std::int32_t RunCommandLine(int argc, char** argv) {
  // Has to come before any run: RunProgram leaves this preparation to its host.
  platform::PrepareProcess();
  // Set before RunProgram can open a file, so that an interruption during the run already finds it
  // in place.
  platform::TakeBackOnInterruptions(TakeBackList::TakeBackEveryFileOfTheRun);
  std::vector<std::string> arguments = platform::ArgumentsInUtf8(argc, argv);
  // These pointers lead into the strings of `arguments`, which must stay alive and unchanged while
  // `words` is in use. Reordering by getopt_long moves only the pointers.
  std::vector<char*> words;
  words.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    words.push_back(argument.data());
  }
  // Ends the list with a null pointer, as argv does, but is not counted: three arguments make four
  // words and a count of 3.
  words.push_back(nullptr);
  ParsedArguments parsed = ParseArguments(static_cast<int>(arguments.size()), words.data());
  switch (parsed.outcome) {
  case ParsedArguments::Outcome::Help:
    return Print(UsageText());
  case ParsedArguments::Outcome::Version:
    // The literals are joined at compile time, so MORSENOTES_VERSION must itself be a string
    // literal.
    return Print("morsenotes " MORSENOTES_VERSION "\n");
  case ParsedArguments::Outcome::Wrong:
    return RefuseArguments(parsed.problem);
  case ParsedArguments::Outcome::Run:
    break;
  }
  return RunProgram(parsed.request);
}
