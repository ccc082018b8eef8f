// A failure of a run with a direction told on one line of standard error:
// the file's name as given, or the name of the standard stream for "-",
// then the words of the dialogue's report; none for running out of memory.

#include "channels/failures.h"
#include "channels/text_channel.h"
#include "outputs/one_line_report.h"
#include "outputs/run_files.h"
#include "outputs/run_request.h"
#include "temp_folder.h"

#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct LineCase {
  std::string name;
  std::string input;
  // The error of the input's channel; none where memory ran out.
  std::optional<std::int32_t> inputError;
  std::string line;
};

void PrintTo(const LineCase& lineCase, std::ostream* stream) { *stream << lineCase.name; }

class FailureLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FailureLineTest, NamesTheFileAndGivesTheReportsWords) {
  RunRequest request;
  request.direction = Direction::ToMorse;
  request.input = GetParam().input;
  Console console;
  RunFiles files(console, request);
  OneLineReporter reporter(files);
  CapturedStandardOutput standardError(STDERR_FILENO);
  if (GetParam().inputError) {
    reporter.TellFailure(EInOutError(*GetParam().inputError, 0, &files.InputFile));
  } else {
    reporter.TellFailure(EOutOfMemory(0));
  }
  EXPECT_EQ(standardError.Text(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(
        LineCase{"MissingFile", "letters.txt", 2, "morsenotes: letters.txt: File not found.\n"},
        LineCase{"StandardInput", "-", 6, "morsenotes: standard input: I/O error 6.\n"},
        LineCase{"OutOfMemory", "letters.txt", std::nullopt, "morsenotes: Out of memory.\n"}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return row.param.name; });

} // namespace
