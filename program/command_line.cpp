#include "program/command_line.h"

#include "platform/platform.h"
#include "program/run_program.h"

#include <cstdio>

namespace {

constexpr std::int32_t UsageStatus = 2;

constexpr const char* UsageText =
    "Usage: morsenotes\n"
    "\n"
    "Converts the file \"vstup.txt\" in the current folder into \"vystup.rtf\".\n"
    "It asks which way to convert; answer on the console:\n"
    "  DO M   text to Morse notes, an RTF document in the music font \"noty\"\n"
    "  Z M    Morse code (\".\" and \"-\", \"/\" after each letter) to text\n"
    "\n"
    "Options (with any argument no file is opened):\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

} // namespace

std::int32_t RunCommandLine(std::span<const std::string_view> arguments) {
  platform::PrepareProcess();
  if (arguments.empty()) {
    return RunProgram();
  }
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::fputs("morsenotes " MORSENOTES_VERSION "\n", stdout);
    return 0;
  }
  std::fputs(UsageText, stderr);
  return UsageStatus;
}
