// The conversion's rules case by case, from the table that the end-to-end
// runner makes whole runs of (tests/rules/conversions.txt): here every case
// runs in process, through the program's own entry, in a folder of its own.

#include "rule_table.h"
#include "temp_folder.h"
#include "whole_run.h"

#include <filesystem>
#include <string>

namespace {

class RuleCaseRun : public TempFolderTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleCaseRun, GivesTheBytesOfTheTable) {
  const RuleCase& rule = GetParam();
  for (int run = 0; run < rule.runs; ++run) {
    std::filesystem::remove("vystup.rtf");
    if (rule.oldOutput) {
      WriteFile("vystup.rtf", *rule.oldOutput);
    }
    RunResult result = RunWholeConversion(rule.input, rule.answer);
    EXPECT_EQ(result.status, rule.status);
    EXPECT_EQ(result.console, rule.console);
    EXPECT_EQ(result.output, rule.output);
  }
}

std::string TestName(const ::testing::TestParamInfo<RuleCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    c = c == '-' ? '_' : c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, RuleCaseRun,
                         ::testing::ValuesIn(ReadRuleTable(MORSENOTES_RULE_TABLE)), TestName);

} // namespace
