#include "program/command_line.h"

#include "platform/platform.h"
#include "program/arguments.h"
#include "program/run_program.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t UsageStatus = 2;

constexpr const char* UsageText =
    "Usage: morsenotes\n"
    "  or:  morsenotes --to-notes [OPTION]...\n"
    "  or:  morsenotes --to-text [OPTION]...\n"
    "\n"
    "Converts text to Morse notes, an RTF document in the music font \"noty\", or\n"
    "Morse code (\".\" and \"-\", \"/\" after each letter) back to text.\n"
    "\n"
    "With no option it converts \"vstup.txt\" in the current folder into\n"
    "\"vystup.rtf\" and asks which way; answer on the console:\n"
    "  DO M   text to Morse notes\n"
    "  Z M    Morse code to text\n"
    "\n"
    "      --to-notes       text to notes, without the question\n"
    "      --to-text        Morse to text, without the question\n"
    "  -i, --input=FILE     read FILE instead of vstup.txt (\"-\": standard input)\n"
    "  -o, --output=FILE    write FILE instead of vystup.rtf (\"-\": standard output)\n"
    "      --midi=FILE      also write the melody as a Standard MIDI File\n"
    "      --musicxml=FILE  also write the melody as a MusicXML score\n"
    "      --svg=FILE       also write the notes as an SVG picture\n"
    "      --pdf=FILE       also write the notes as a PDF document\n"
    "      --morse=FILE     also write the text's plain Morse code, the puzzle's key\n"
    "      --tempo=BPM      quarter notes a minute in the MIDI file and the score\n"
    "                       (20 to 400; 120)\n"
    "      --plain          with --to-text: write the decoded words as plain text,\n"
    "                       not RTF (to standard output unless -o is given)\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the version\n"
    "\n"
    "With a direction nothing is asked, standard output carries only an output\n"
    "named \"-\", and a failure is one line on standard error.\n"
    "Exit status: 0 done; 1 a failure, no unfinished file left; 2 wrong arguments.\n";

std::int32_t RefuseArguments(const std::string& problem) {
  std::string lines = "morsenotes: ";
  lines.append(problem).append("\nTry 'morsenotes --help'.\n");
  platform::WriteStandardError(lines);
  return UsageStatus;
}

} // namespace

std::int32_t RunCommandLine(int argc, char** argv) {
  platform::PrepareProcess();
  std::vector<std::string> arguments = platform::ArgumentsInUtf8(argc, argv);
  std::vector<char*> words;
  words.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    words.push_back(argument.data());
  }
  words.push_back(nullptr);
  ParsedArguments parsed = ParseArguments(static_cast<int>(arguments.size()), words.data());
  switch (parsed.outcome) {
  case ParsedArguments::Outcome::Help:
    std::fputs(UsageText, stdout);
    return 0;
  case ParsedArguments::Outcome::Version:
    std::fputs("morsenotes " MORSENOTES_VERSION "\n", stdout);
    return 0;
  case ParsedArguments::Outcome::Wrong:
    return RefuseArguments(parsed.problem);
  case ParsedArguments::Outcome::Run:
    break;
  }
  return RunProgram(parsed.request);
}
