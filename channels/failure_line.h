#pragma once

// How a run with a direction tells what ended it: one line on standard
// error, "morsenotes: NAME: REASON", or "morsenotes: REASON" where no file
// is concerned. The program's name in it is the same on every system.

#include "channels/failure_kinds.h"
#include "platform/platform.h"

#include <string>
#include <string_view>

// The name is shown with every byte that a terminal would take as a
// command (the controls, the C1 controls and the controls of bidirectional
// text), and every byte that is no part of well-formed UTF-8, written as an
// escape: "\n", "\t", "\\" for a backslash, "\xNN" for the rest.
void WriteFailureLine(std::string_view name, const Failure& failure);
// A name or an argument as the failure lines show it.
std::string ShownAsText(std::string_view name);
// The reason in the words that users know from other tools, the same on
// every system, or "system error N".
void WriteFailureLine(std::string_view name, platform::FailureCause cause);
// A reason of the program's own, a frame, and the cause that it holds.
void WriteFailureLine(std::string_view name, const Failure& reason, platform::FailureCause cause);
// Writes the line and ends the run as a failure.
[[noreturn]] void StopWithFailureLine(std::string_view name, const Failure& failure);

// The last failure written since it was forgotten, and the name of the file
// that it concerns: the web page words it in its own languages.
struct FailureRecord {
  std::string name;
  Failure failure;
};
const FailureRecord& LastFailure();
void RememberFailure(std::string_view name, const Failure& failure);
void ForgetLastFailure();
