// A failure of a run with a direction told on one line of standard error:
// the file's name as given, or the name of the standard stream for "-",
// then the cause in the words of other tools, from one table whatever the
// system; none for running out of memory.

#include "channels/failure_line.h"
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

using Cause = platform::FailureCause;
using Kind = platform::FailureKind;

struct LineCase {
  std::string name;
  std::string input;
  // The cause of the input channel's failure; none where memory ran out.
  std::optional<platform::FailureCause> cause;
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
  if (GetParam().cause) {
    // The number shown by the dialogue plays no part in the line.
    reporter.TellFailure(EInOutError(5, *GetParam().cause, 0, &files.InputFile));
  } else {
    reporter.TellFailure(EOutOfMemory(0));
  }
  EXPECT_EQ(standardError.Text(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(
        LineCase{"MissingFile", "letters.txt", Cause{Kind::NoSuchFile, 2},
                 "morsenotes: letters.txt: No such file or folder\n"},
        LineCase{"NotAFolder", "a/b", Cause{Kind::NotAFolder, 20},
                 "morsenotes: a/b: Not a folder\n"},
        LineCase{"Denied", "x", Cause{Kind::PermissionDenied, 13},
                 "morsenotes: x: Permission denied\n"},
        LineCase{"Folder", "x", Cause{Kind::IsAFolder, 21}, "morsenotes: x: Is a folder\n"},
        LineCase{"Locked", "x", Cause{Kind::InUse, 32},
                 "morsenotes: x: is in use by another program\n"},
        LineCase{"Full", "x", Cause{Kind::NoSpace, 28},
                 "morsenotes: x: No space left on the device\n"},
        LineCase{"Large", "x", Cause{Kind::FileTooLarge, 27}, "morsenotes: x: File too large\n"},
        LineCase{"ReadOnly", "x", Cause{Kind::ReadOnlyFileSystem, 30},
                 "morsenotes: x: Read-only file system\n"},
        LineCase{"BadName", "x", Cause{Kind::InvalidName, 36},
                 "morsenotes: x: Invalid file name\n"},
        LineCase{"Descriptors", "x", Cause{Kind::TooManyFilesOpen, 24},
                 "morsenotes: x: Too many open files\n"},
        LineCase{"Device", "x", Cause{Kind::InputOutput, 5}, "morsenotes: x: Input/output error\n"},
        LineCase{"StandardInput", "-", Cause{Kind::StreamClosed, 9},
                 "morsenotes: standard input: is closed\n"},
        LineCase{"OtherCode", "x", Cause{Kind::Other, 40}, "morsenotes: x: system error 40\n"},
        LineCase{"OutOfMemory", "letters.txt", std::nullopt, "morsenotes: Out of memory.\n"}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return row.param.name; });

struct NameCase {
  std::string name;
  std::string given;
  std::string shown;
};

void PrintTo(const NameCase& nameCase, std::ostream* stream) { *stream << nameCase.name; }

class ShownNameTest : public ::testing::TestWithParam<NameCase> {};

// A name reaches the terminal as text: nothing in it can move the cursor,
// change colours or end the line.
TEST_P(ShownNameTest, EscapesWhatATerminalWouldObey) {
  CapturedStandardOutput standardError(STDERR_FILENO);
  WriteFailureLine(GetParam().given, Failure{Fault::PermissionDenied});
  EXPECT_EQ(standardError.Text(), "morsenotes: " + GetParam().shown + ": Permission denied\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    ::testing::Values(
        NameCase{"LineFeedAndTab", "a\nb\tc", "a\\nb\\tc"},
        NameCase{"EscapeAndDelete", "\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        NameCase{"Backslash", "C:\\clue.txt", "C:\\\\clue.txt"},
        NameCase{"CarriageReturnAndNul", std::string("x\r\0y", 4), "x\\x0d\\x00y"},
        NameCase{"C1Control", "a\xc2\x85\xc2\x9f", "a\\xc2\\x85\\xc2\\x9f"},
        // Right-to-left override, isolates and marks: each
        // would show the name in another order than its bytes.
        NameCase{"BidirectionalOverride", "clue\xe2\x80\xaetxt.exe", "clue\\xe2\\x80\\xaetxt.exe"},
        NameCase{"BidirectionalEmbeddingsAndIsolates", "\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9",
                 "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
        NameCase{"BidirectionalMarks", "a\xe2\x80\x8e\xe2\x80\x8f",
                 "a\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
        // Beside them: the zero-width joiner and the
        // ellipsis are text.
        NameCase{"NeighboursOfTheControls", "\xe2\x80\x8d\xe2\x80\xa6\xe2\x81\xaa",
                 "\xe2\x80\x8d\xe2\x80\xa6\xe2\x81\xaa"},
        NameCase{"LettersStayLetters", "chyb\xc3\xad-\xc2\xa0\xf0\x9d\x84\x9e",
                 "chyb\xc3\xad-\xc2\xa0\xf0\x9d\x84\x9e"},
        NameCase{"BrokenUtf8", "\xff\xc3(\xe0\x80\xaf", "\\xff\\xc3(\\xe0\\x80\\xaf"}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return row.param.name; });

// The program's own reason and the system's cause behind it, on one line:
// how a failure after the commit says that the outputs are in place.
TEST(FailureLineWithCause, PutsTheCauseAfterTheReason) {
  CapturedStandardOutput standardError(STDERR_FILENO);
  WriteFailureLine("noty.rtf", {Fault::FolderNotFlushed}, Cause{Kind::InputOutput, 5});
  WriteFailureLine("noty.rtf", {Fault::OldCopyKept, {"noty.rtf~"}}, Cause{Kind::Other, 117});
  EXPECT_EQ(standardError.Text(), "morsenotes: noty.rtf: the outputs are in place, but their "
                                  "folder could not be flushed: Input/output error\n"
                                  "morsenotes: noty.rtf: the outputs are in place, but the old "
                                  "copy noty.rtf~ could not be removed: system error 117\n");
}

} // namespace
