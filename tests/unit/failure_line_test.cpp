// A failure of a run with a direction told on one line of standard error:
// the file's name as given, or the name of the standard stream for "-",
// then the words of the dialogue's report; none for running out of memory.

#include "channels/failures.h"
#include "channels/text_channel.h"
#include "conversion/driver.h"
#include "conversion/failure_lines.h"
#include "conversion/input_file.h"
#include "conversion/run_request.h"
#include "temp_folder.h"

#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

struct LineCase {
  std::string name;
  std::string input;
  std::shared_ptr<Exception> failure;
  std::string line;
};

void PrintTo(const LineCase& lineCase, std::ostream* stream) { *stream << lineCase.name; }

class FailureLineTest : public ::testing::TestWithParam<LineCase> {
protected:
  void TearDown() override {
    Request = RunRequest{};
    PendingIoChannel = nullptr;
  }
};

TEST_P(FailureLineTest, NamesTheFileAndGivesTheReportsWords) {
  Request.direction = Direction::ToNotes;
  Request.input = GetParam().input;
  PendingIoChannel = &InputFile;
  CapturedStandardOutput standardError(STDERR_FILENO);
  TellFailureOnOneLine(*GetParam().failure);
  EXPECT_EQ(standardError.Text(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(LineCase{"MissingFile", "letters.txt", std::make_shared<EInOutError>(2, 0),
                               "morsenotes: letters.txt: File not found.\n"},
                      LineCase{"StandardInput", "-", std::make_shared<EInOutError>(6, 0),
                               "morsenotes: standard input: I/O error 6.\n"},
                      LineCase{"OutOfMemory", "letters.txt", std::make_shared<EOutOfMemory>(0),
                               "morsenotes: Out of memory.\n"}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return row.param.name; });

} // namespace
