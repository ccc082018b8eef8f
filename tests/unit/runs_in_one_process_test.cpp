// Runs one after another in one process, as a page or a test makes them:
// each starts from fresh state, whatever the run before it left behind (a
// generator drawn on, a pending capital, a word stopped half-way, a failed
// file), and gives exactly what it gives alone.

#include "outputs/run_request.h"
#include "program/run_program.h"
#include "temp_folder.h"
#include "whole_run.h"

#include <string>

namespace {

class RunsInOneProcess : public TempFolderTest {
protected:
  static std::string RunWithDirection(Direction direction, std::string_view input);
};

std::string RunsInOneProcess::RunWithDirection(Direction direction, std::string_view input) {
  WriteFile("in.txt", input);
  RunRequest request;
  request.direction = direction;
  request.input = "in.txt";
  request.output = "out.rtf";
  request.further[RowOfOption("morse")] = "key.txt";
  EXPECT_EQ(RunProgram(request), 0);
  return direction == Direction::ToMorse ? ReadFile("out.rtf") + ReadFile("key.txt")
                                         : ReadFile("out.rtf");
}

TEST_F(RunsInOneProcess, EachRunGivesWhatItGivesAlone) {
  const std::string sosNotes = std::string(Header) + "+ddm/FFK/geg//*}";

  RunResult first = RunWholeConversion("SOS 1", "DO M\n");
  ASSERT_TRUE(first.output.has_value());
  EXPECT_EQ(*first.output, std::string(Header) + "+ddm/FFK/geg//aDADM//*}");

  // A Morse run that ends on a sentence mark, then one stopped inside a
  // word, then one whose input is missing.
  EXPECT_EQ(RunWithDirection(Direction::FromMorse, ".../---/...///"),
            std::string(Header) + "+Sos . }");
  EXPECT_EQ(RunWholeConversion("AB " + std::string(60, 'C'), "DO M\n").status, 1);
  RunRequest missing;
  missing.direction = Direction::ToMorse;
  missing.input = "missing.txt";
  {
    CapturedStandardOutput standardError(2);
    EXPECT_EQ(RunProgram(missing), 1);
  }

  // The generator starts again from 0, and the first letter is a capital.
  RunResult again = RunWholeConversion("SOS", "DO M\n");
  ASSERT_TRUE(again.output.has_value());
  EXPECT_EQ(*again.output, sosNotes);
  EXPECT_EQ(RunWithDirection(Direction::ToMorse, "SOS"), sosNotes + ".../---/...//\n");
  EXPECT_EQ(RunWithDirection(Direction::FromMorse, ".-//"), std::string(Header) + "+A }");
}

} // namespace
