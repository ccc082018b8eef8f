// The road of a failure: the check that turns a pending error into a
// failure, the report on standard output, and the end of a run with its
// exit status.

#include "channels/check_io.h"
#include "channels/failure_report.h"
#include "channels/failures.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "platform/platform.h"
#include "temp_folder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The name of this test program, as the report shows it.
constexpr const char* ModuleName = "failure_report_test";

// The call operator is a template, so one object names the cases of any parameter type with a name
// member. googletest accepts only letters, digits and underscores here and wants each name once
// per instantiation, so a blank or a repeated name stops the test program before any test runs.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

// googletest builds a new fixture object for every test, so a pending error left by one test
// cannot reach the next.
class ReportTest : public ::testing::Test {
protected:
  // The console of the test's run and the pending error of its channels.
  Console console;
};

// --- CheckIo -------------------------------------------------------------

TEST_F(ReportTest, CheckIoReturnsWhenNoErrorIsPending) {
  EXPECT_NO_THROW(CheckIo(console.ConsoleOutput));
}

struct ErrorMessage {
  const char* name;
  std::int32_t number;
  const char* message;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be shown as raw bytes.
void PrintTo(const ErrorMessage& entry, std::ostream* out) { *out << entry.name; }

// ReportTest is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CheckIoMessageTest : public ReportTest, public ::testing::WithParamInterface<ErrorMessage> {};

TEST_P(CheckIoMessageTest, RaisesThePendingErrorWithItsMessageAndClearsIt) {
  // The error is laid at the input channel while the output channel is checked below: the channels
  // of one console share one pending error, and a check on either raises it.
  console.io = {GetParam().number, {}, &console.ConsoleInput};
  try {
    CheckIo(console.ConsoleOutput);
    // Not FAIL, which would return at once and skip the checks after the handler.
    ADD_FAILURE() << "CheckIo returned";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.ErrorNumber(), GetParam().number);
    EXPECT_EQ(failure.Message(), GetParam().message);
    EXPECT_EQ(failure.KindName(), "EInOutError");
    // The channel whose operation failed, not the one checked.
    EXPECT_EQ(failure.Channel(), &console.ConsoleInput);
  }
  // Raising takes the error away, so the second check passes; otherwise one failure would be
  // raised again by every later check.
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_NO_THROW(CheckIo(console.ConsoleOutput));
}

// Seven of these numbers have words of their own, the other eight are shown as "I/O error" and the
// number. 102 to 105 lie between two numbers with words, 101 and 106, so a lookup by range instead
// of by exact number would fail here.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CheckIoMessageTest,
    ::testing::Values(ErrorMessage{"FileNotFound", 2, "File not found"},
                      ErrorMessage{"InvalidFilename", 3, "Invalid filename"},
                      ErrorMessage{"TooManyOpenFiles", 4, "Too many open files"},
                      ErrorMessage{"AccessDenied", 5, "File access denied"},
                      ErrorMessage{"ReadBeyondEnd", 100, "Read beyond end of file"},
                      ErrorMessage{"DiskFull", 101, "Disk full"},
                      ErrorMessage{"InvalidNumericInput", 106, "Invalid numeric input"},
                      ErrorMessage{"BelowTheTable", 1, "I/O error 1"},
                      ErrorMessage{"SharingViolation", 32, "I/O error 32"},
                      ErrorMessage{"BetweenTableEntries", 102, "I/O error 102"},
                      ErrorMessage{"NotOpen", 103, "I/O error 103"},
                      ErrorMessage{"NotOpenForReading", 104, "I/O error 104"},
                      ErrorMessage{"NotOpenForWriting", 105, "I/O error 105"},
                      ErrorMessage{"FullDevice", 112, "I/O error 112"},
                      ErrorMessage{"DeviceFailure", 1117, "I/O error 1117"}),
    NameOfCase());

// Two places that run the check. What follows each check keeps the call
// from being a jump, so that it returns into the place itself.
int checksPassed = 0;

// Inlined, the check would return into the caller, and both places could share one position. The
// two functions also add different amounts, so their code differs and cannot be folded into one
// function at one address.
[[gnu::noinline]] void CheckAtFirstPlace(const TextChannel& channel) {
  CheckIo(channel);
  ++checksPassed;
}

[[gnu::noinline]] void CheckAtSecondPlace(const TextChannel& channel) {
  CheckIo(channel);
  checksPassed += 2;
}

using CheckPlace = void (*)(const TextChannel&);

// Each call takes its own console and raises a new failure, so two results differ only through the
// place given. 0 comes back, with the test marked as failed, when nothing is raised.
std::uint32_t PositionOfFailureAt(CheckPlace place) {
  Console console;
  // Only the position is read, so all that matters about this number is that it is not 0.
  console.io.PendingIoError = 5;
  try {
    place(console.ConsoleOutput);
  } catch (const EInOutError& failure) {
    return failure.Position();
  }
  ADD_FAILURE() << "no failure raised";
  return 0;
}

// Turns a function's run-time address into its distance from the start of the loaded image, the
// form in which the position is given. For example, a function at 0x555500001240 in an image
// loaded at 0x555500000000 gives 0x1240, wherever the system loads the image.
std::uintptr_t OffsetInImage(CheckPlace function) {
  Dl_info image{};
  auto address = reinterpret_cast<std::uintptr_t>(function);
  // dladdr reports failure with 0, unlike most system calls.
  if (dladdr(reinterpret_cast<void*>(address), &image) == 0) {
    ADD_FAILURE() << "no image holds the function";
    return 0;
  }
  return address - reinterpret_cast<std::uintptr_t>(image.dli_fbase);
}

TEST_F(ReportTest, ThePositionIsThePlaceOfTheCheck) {
  std::uint32_t first = PositionOfFailureAt(CheckAtFirstPlace);
  std::uint32_t second = PositionOfFailureAt(CheckAtSecondPlace);
  EXPECT_NE(first, second);
  // A second run through the same place has to give the same number, so the position depends on
  // the code and not on the particular failure.
  EXPECT_EQ(PositionOfFailureAt(CheckAtFirstPlace), first);

  // The position lies a little way into the code of the place that checked.
  std::uintptr_t firstStart = OffsetInImage(CheckAtFirstPlace);
  std::uintptr_t secondStart = OffsetInImage(CheckAtSecondPlace);
  // The bounds are strict below because the call returns behind the function's first byte. 256
  // bytes leave room for what comes before the return in so short a function; code added before
  // the check could exceed them.
  EXPECT_GT(first, firstStart);
  EXPECT_LT(first, firstStart + 256);
  EXPECT_GT(second, secondStart);
  EXPECT_LT(second, secondStart + 256);
}

// --- FailureReport -------------------------------------------------------

struct ReportCase {
  const char* name;
  // Held by pointer to the base class, so that an EInOutError keeps its own kind when the case is
  // copied; held by value it would be cut down to Exception.
  std::shared_ptr<const Exception> failure;
  const char* kind;
  // Always eight upper-case hexadecimal digits, filled with zeros on the left.
  const char* position;
  // The message as printed, with any full stop the report adds but without the line end.
  const char* secondLine;
};

void PrintTo(const ReportCase& reportCase, std::ostream* out) { *out << reportCase.name; }

// The two lines end differently: the first with a line feed alone, the second with carriage return
// and line feed. The comparison is byte for byte, so both must stay as they are.
std::string ExpectedReport(const ReportCase& reportCase) {
  return std::string("Exception ") + reportCase.kind + " in module " + ModuleName + " at " +
         reportCase.position + ".\n" + reportCase.secondLine + "\r\n";
}

std::shared_ptr<const Exception> Plain(const char* message, std::uint32_t position) {
  return std::make_shared<Exception>(message, position);
}

// The rule for the full stop: one is added unless the message is empty or already ends with one,
// so "Wait.." stays as it is and "(see above)" gets one. Positions such as 0xDEADBEEF have the
// highest bit set and must still print as unsigned.
std::vector<ReportCase> ReportCases() {
  return {
      {"MessageGetsAFullStop", Plain("File not found", 0x1234), "Exception", "00001234",
       "File not found."},
      {"FullStopIsNotDoubled", Plain("Done.", 0xDEADBEEF), "Exception", "DEADBEEF", "Done."},
      {"EmptyMessageGetsNone", Plain("", 0), "Exception", "00000000", ""},
      {"DigitAtTheEnd", Plain("I/O error 32", 0xABC), "Exception", "00000ABC", "I/O error 32."},
      {"ParenthesisAtTheEnd", Plain("(see above)", 0x7FFFFFFF), "Exception", "7FFFFFFF",
       "(see above)."},
      {"TwoStopsStayTwo", Plain("Wait..", 0x10), "Exception", "00000010", "Wait.."},
      {"InputOutputError",
       std::make_shared<EInOutError>(32, platform::CauseOfShownNumber(32), 0xA0F, nullptr),
       "EInOutError", "00000A0F", "I/O error 32."},
      {"FileNotFound",
       std::make_shared<EInOutError>(2, platform::CauseOfShownNumber(2), 0x4C21, nullptr),
       "EInOutError", "00004C21", "File not found."},
      {"OutOfMemory", std::make_shared<EOutOfMemory>(0xFEDCBA98), "EOutOfMemory", "FEDCBA98",
       "Out of memory."},
  };
}

class FailureReportTest : public ReportTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(FailureReportTest, PrintsTheTwoLinesOnStandardOutput) {
  // The text is carried out of the block so that the capture is over before the comparison:
  // googletest prints its own messages on standard output too.
  std::string shown;
  {
    CapturedStandardOutput output;
    FailureReport(console.ConsoleOutput, *GetParam().failure);
    shown = output.Text();
  }
  EXPECT_EQ(shown, ExpectedReport(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureReportTest, ::testing::ValuesIn(ReportCases()),
                         NameOfCase());

// Text put on the console is held back at first. The report has to write it out before its own
// lines, or the failure would appear ahead of what the run said earlier.
TEST_F(ReportTest, TheReportFollowsWhatTheConsoleStillHolds) {
  std::string beforeReport;
  std::string shown;
  {
    CapturedStandardOutput output;
    PutText(console.ConsoleOutput, "Zadej smer");
    PutLineEnd(console.ConsoleOutput);
    beforeReport = output.Text();
    FailureReport(console.ConsoleOutput,
                  EInOutError(2, platform::CauseOfShownNumber(2), 0x1F, nullptr));
    shown = output.Text();
  }
  // Empty here proves that the line was still held when the report began; had it been written at
  // once, the order below would prove nothing.
  EXPECT_EQ(beforeReport, "");
  EXPECT_EQ(shown, std::string("Zadej smer\r\nException EInOutError in module ") + ModuleName +
                       " at 0000001F.\nFile not found.\r\n");
}

// --- RunUntilEnd ---------------------------------------------------------

int cleanUpRuns = 0;

void CountCleanUp() { ++cleanUpRuns; }

// The check turns a failed write into an exception at this line. Text that is merely held raises
// nothing yet, so its failure can come later.
void WriteConsoleLine(Console& console, const std::string& text) {
  PutText(console.ConsoleOutput, text);
  PutLineEnd(console.ConsoleOutput);
  CheckIo(console.ConsoleOutput);
}

std::string LongLine() { return std::string(150, 'x'); }

struct EndCase {
  const char* name;
  // A plain function pointer, so the bodies below cannot capture anything and get the console as
  // their argument.
  void (*body)(Console&);
  std::int32_t status;
  // What standard output holds afterwards; a '#' stands for any upper-case
  // hexadecimal digit of the report's position.
  std::string shown;
};

void PrintTo(const EndCase& endCase, std::ostream* out) { *out << endCase.name; }

// The position of a real check changes with every build, so eight '#' stand in its place.
std::string ReportPattern(const std::string& kind, const std::string& message) {
  return "Exception " + kind + " in module " + ModuleName + " at ########.\n" + message + "\r\n";
}

// The sizes are compared first, which keeps the index inside the pattern and rejects text left
// over at the end. A '#' accepts 'A' or '7' but not 'a'.
bool MatchesPattern(const std::string& shown, const std::string& pattern) {
  if (shown.size() != pattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    bool hexDigit = (shown[i] >= '0' && shown[i] <= '9') || (shown[i] >= 'A' && shown[i] <= 'F');
    if (pattern[i] == '#' ? !hexDigit : shown[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

// The ways a run can end: EndProgram gives its own status and no report, while a failed check or
// std::bad_alloc gives status 1 and a report. Memory running out arrives as the standard exception
// and is reported as EOutOfMemory.
std::vector<EndCase> EndCases() {
  return {
      {"EndWithStatus0", [](Console&) { EndProgram(0); }, 0, ""},
      {"EndWithStatus3", [](Console&) { EndProgram(3); }, 3, ""},
      {"EndAfterConsoleLines",
       [](Console& console) {
         WriteConsoleLine(console, "Hotovo");
         WriteConsoleLine(console, LongLine());
         EndProgram(0);
       },
       0, "Hotovo\r\n" + LongLine() + "\r\n"},
      {"FailedCheck",
       [](Console& console) {
         console.io.PendingIoError = 2;
         CheckIo(console.ConsoleInput);
       },
       1, ReportPattern("EInOutError", "File not found.")},
      {"FailedCheckAfterConsoleLines",
       [](Console& console) {
         WriteConsoleLine(console, "Zadej smer");
         WriteConsoleLine(console, LongLine());
         // Set only after the lines are written: the check inside WriteConsoleLine would otherwise
         // raise it at the first line, and the long one would never appear.
         console.io.PendingIoError = 100;
         CheckIo(console.ConsoleInput);
       },
       1,
       "Zadej smer\r\n" + LongLine() + "\r\n" +
           ReportPattern("EInOutError", "Read beyond end of file.")},
      {"MemoryRunsOut", [](Console&) { throw std::bad_alloc(); }, 1,
       ReportPattern("EOutOfMemory", "Out of memory.")},
  };
}

class RunUntilEndTest : public ReportTest, public ::testing::WithParamInterface<EndCase> {
protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The counter is global and outlives the fixture, so it has to be set back for each case.
    cleanUpRuns = 0;
  }
};

TEST_P(RunUntilEndTest, EndsWithTheStatusAndShowsWhatTheRunLeft) {
  // No case expects -1, so a status that was never assigned cannot pass.
  std::int32_t status = -1;
  std::string shown;
  {
    CapturedStandardOutput output;
    status = RunUntilEnd(
        console, [this] { GetParam().body(console); }, CountCleanUp,
        [this](const Exception& failure) { FailureReport(console.ConsoleOutput, failure); });
    shown = output.Text();
  }
  EXPECT_EQ(status, GetParam().status);
  // Exactly once on each road, whether the body ended by EndProgram or by a failure.
  EXPECT_EQ(cleanUpRuns, 1);
  EXPECT_TRUE(MatchesPattern(shown, GetParam().shown)) << shown;
}

INSTANTIATE_TEST_SUITE_P(Bodies, RunUntilEndTest, ::testing::ValuesIn(EndCases()), NameOfCase());

// Standard output on a pipe whose reader has gone: every write to it fails.
class StandardOutputWithoutReader {
public:
  StandardOutputWithoutReader() {
    // By default a write to a pipe without a reader ends the process by SIGPIPE instead of
    // returning an error, so this comes before any write.
    platform::PrepareProcess();
    int ends[2];
    // If no pipe can be made, standard output is left alone and savedOutput_ stays -1; the
    // destructor's two calls then fail without touching any open descriptor.
    if (pipe2(ends, O_CLOEXEC) == 0) {
      close(ends[0]);
      savedOutput_ = dup(STDOUT_FILENO);
      dup2(ends[1], STDOUT_FILENO);
      // Standard output now holds the writing end itself, so this second descriptor is no longer
      // needed.
      close(ends[1]);
    }
  }
  ~StandardOutputWithoutReader() {
    // dup2 closes the pipe's end and puts the saved output back in one step.
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedOutput_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StandardOutputWithoutReader(const StandardOutputWithoutReader&) = delete;
  StandardOutputWithoutReader& operator=(const StandardOutputWithoutReader&) = delete;

private:
  int savedOutput_ = -1;
};

TEST_F(ReportTest, AFailedConsoleWriteOutAtTheEndChangesNoStatus) {
  // This test uses the plain fixture, which does not set the counter back.
  cleanUpRuns = 0;
  std::int32_t status = -1;
  {
    StandardOutputWithoutReader output;
    status = RunUntilEnd(
        console,
        [this] {
          // The check in here passes because the line is only held; its write fails later, after
          // EndProgram has already settled the status.
          WriteConsoleLine(console, "Hotovo");
          EndProgram(0);
        },
        CountCleanUp,
        [this](const Exception& failure) { FailureReport(console.ConsoleOutput, failure); });
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cleanUpRuns, 1);
  // The held line was written out at the end and failed; nothing checked it.
  EXPECT_EQ(console.io.PendingIoError, 232);
}

} // namespace
