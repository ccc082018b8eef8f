#pragma once

// Runs the whole program in this process on given "vstup.txt" bytes and
// console input, in a temporary folder of its own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct RunRequest;

struct RunResult {
  std::int32_t status = 0;
  // Everything the run wrote to standard output.
  std::string console;
  // "vystup.rtf" after the run, if there is one.
  std::optional<std::string> output;
  // "vstup.txt" after the run, which must be as it was.
  std::string inputAfterRun;
  // The run left a file descriptor open.
  bool leakedDescriptor = false;

  bool operator==(const RunResult&) const = default;
};

RunResult RunWholeProgram(std::string_view consoleInput, std::string_view inputFile);

// A run with a direction, its input "vstup.txt" with given bytes, in a
// folder emptied for it.
struct RequestRun {
  std::int32_t status = 0;
  // Every file the run left in its folder but the input, by name.
  std::map<std::string, std::string> files;
  // Everything the run wrote to standard error.
  std::string standardError;
  bool leakedDescriptor = false;
};

RequestRun RunRequestOn(const RunRequest& request, std::string_view inputFile);

// Text to notes at 400 quarters a minute with the document and every
// further output, each in a file "out." and its option's name.
RequestRun RunWithEveryOutput(std::string_view inputFile);
