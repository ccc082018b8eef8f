/*
 * Runs the whole program on files in the current folder and returns its status, console text and
 * output file. The fixture instead opens the input alone, for tests that drive the reader
 * directly. Both write the same input name.
 */
#include "whole_run.h"

#include "program/run_program.h"

#include <filesystem>
#include <fstream>
#include <iterator>

RunResult RunWholeConversion(std::string_view input, std::string_view answer) {
  // The temporary stream closes at the semicolon, so the bytes are on disk before the program
  // runs.
  std::ofstream("vstup.txt", std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  RunResult result;
  {
    ProvidedStandardInput givenAnswer(answer);
    CapturedStandardOutput console;
    result.status = RunProgram();
    result.console = console.Text();
  }
  // An empty file gives an empty string, not an absent output.
  if (std::filesystem::exists("vystup.rtf")) {
    std::ifstream file("vystup.rtf", std::ios::binary);
    result.output = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return result;
}

std::string Repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

std::string Cycled(std::string_view characters, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // The index wraps: "abc" with count 5 gives "abcab". `characters` must not be empty unless
    // `count` is 0.
    text.push_back(characters[i % characters.size()]);
  }
  return text;
}

void ConverterInputTest::TearDown() {
  ReleaseChannel(inputFile);
  TempFolderTest::TearDown();
}

void ConverterInputTest::Open(std::string_view bytes) {
  // Lets a test call this repeatedly: the earlier channel is released before its file is
  // rewritten.
  ReleaseChannel(inputFile);
  WriteFile("vstup.txt", bytes);
  console.io = {};
  input.InputLineBreaks = 0;
  word = {};
  BindName(inputFile, "vstup.txt");
  OpenForReading(inputFile);
  ASSERT_EQ(console.io.PendingIoError, 0);
}
