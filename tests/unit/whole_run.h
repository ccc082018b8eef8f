#pragma once

// Whole runs of the program in the current (temporary) folder, with the
// console answer given and what the console shows captured.

#include "channels/text_channel.h"
#include "conversion/dialogue_report.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

inline constexpr std::string_view Prompt =
    "Chces-li prekladat z textu do morzeovky, napis \"DO M\" a enter. "
    "V opacnem pripade napis \"Z M\" a enter\r\n";
inline constexpr std::string_view StopLine = "Asi jsi to prehnal s delkou slova. HROUTIM SE!\r\n";
inline constexpr std::string_view Header = "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96";

struct RunResult {
  std::int32_t status = 0;
  std::string console;
  // Absent when the run left no "vystup.rtf".
  std::optional<std::string> output;
};

// Writes `input` as "vstup.txt", gives `answer` on standard input and runs
// the program once.
RunResult RunWholeConversion(std::string_view input, std::string_view answer);

std::string Repeated(std::string_view piece, int count);
// `count` bytes that go through `characters` in turn.
std::string Cycled(std::string_view characters, std::size_t count);

// A converter's reader on its own: "vstup.txt" written and opened as the
// driver opens it, with all conversion state fresh.
class ConverterInputTest : public TempFolderTest {
protected:
  void TearDown() override;
  void Open(std::string_view bytes);

  Console console;
  TextChannel inputFile{console.io};
  DialogueReporter reporter{console};
  InputText input{inputFile, reporter};
  WordState word;
};
