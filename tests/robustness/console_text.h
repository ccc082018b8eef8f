#pragma once

// What the program shows on its console, as the tests expect it.

#include <string>
#include <string_view>

// The console bytes of a run that converted: the question, once.
std::string QuestionLine();

// Whether `console` is exactly a failure report of the program, whose
// second line is `message`.
bool IsFailureReport(std::string_view console, std::string_view module, std::string_view message);

inline constexpr std::string_view SharingViolation = "I/O error 32.";

// Control bytes shown as \xHH, so that a difference can be read in a log.
std::string Printable(std::string_view bytes);
