#pragma once

// The console side of a run: which answer the program accepts from the
// bytes of standard input, and what it writes to standard output.

#include <cstddef>
#include <string>
#include <string_view>

enum class Answer { TextToNotes, MorseToText, None };

struct Dialogue {
  std::size_t rejectedLines = 0;
  // None: standard input ended before either answer came.
  Answer answer = Answer::None;
};

inline constexpr std::string_view TextToNotesAnswer = "DO M";
inline constexpr std::string_view MorseToTextAnswer = "Z M";

Dialogue ReadDialogue(std::string_view consoleInput);

// The prompt and retry lines of the dialogue, up to the last prompt.
std::string DialogueOutput(const Dialogue& dialogue);
// The line that ends a run whose word is too long.
std::string OverlongWordLine();
// Whether `report` is the failure report of an I/O error with this message.
bool IsIoErrorReport(std::string_view report, std::string_view message);
