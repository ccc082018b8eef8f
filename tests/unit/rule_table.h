#pragma once

// The table of the conversion's rules (tests/rules/conversions.txt), read
// for the in-process runs: the same cases that the end-to-end runner makes
// whole runs of, in the same form (see tests/e2e/cases.txt).

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct RuleCase {
  std::string name;
  std::string why;
  std::string input;
  // An old "vystup.rtf" in place before the run, where the case gives one.
  std::optional<std::string> oldOutput;
  std::string answer;
  int status = 0;
  std::string console;
  // Absent where the run must leave no "vystup.rtf".
  std::optional<std::string> output;
  int runs = 1;
};

void PrintTo(const RuleCase& rule, std::ostream* stream);

// The cases of the table; a line that the form does not allow throws.
std::vector<RuleCase> ReadRuleTable(const std::string& path);
