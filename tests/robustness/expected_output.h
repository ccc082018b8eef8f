#pragma once

// What a complete run writes into "vystup.rtf", worked out from the input
// piece by piece, so that an output of any size can be checked as it comes.
// It covers inputs that convert completely: a word too long for the program
// or an unclosed Morse letter is refused with std::invalid_argument.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class Direction { TextToNotes, MorseToText };

// The console line that chooses the direction.
std::string_view AnswerFor(Direction direction);

class ExpectedOutput {
public:
  virtual ~ExpectedOutput() = default;
  // Each appends the bytes due so far to `output`.
  void Begin(std::string& output);
  virtual void Feed(std::string_view input, std::string& output) = 0;
  virtual void Finish(std::string& output) = 0;
};

std::unique_ptr<ExpectedOutput> ExpectedOutputFor(Direction direction);

// The whole output for an input held in memory.
std::string ExpectedOutputOf(Direction direction, std::string_view input);
