// The name of a temporary or an old copy beside its target: in the
// target's folder, marked as the program's, and never longer than a name in
// a folder may be, so that no target's own name makes it fail.

#include "channels/replacement.h"
#include "channels/utf8_sequence.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct BesideCase {
  std::string name;
  std::string folder;
  std::string target;
  std::string kind;
};

void PrintTo(const BesideCase& besideCase, std::ostream* stream) { *stream << besideCase.name; }

class NameBesideTest : public ::testing::TestWithParam<BesideCase> {};

bool IsWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length =
        static_cast<unsigned char>(text[0]) < 0x80 ? 1 : WellFormedSequenceAt(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

TEST_P(NameBesideTest, StaysInTheFolderWithinTheLongestName) {
  const BesideCase& row = GetParam();
  const std::string beside = NameBeside(row.folder + row.target, row.kind, 0xABCDEF);
  ASSERT_TRUE(beside.starts_with(row.folder + "."));
  const std::string own = beside.substr(row.folder.size());
  EXPECT_LE(own.size(), platform::MostNameBytes);
  EXPECT_TRUE(own.ends_with(".morsenotes" + row.kind + "fedcba")) << own;
  const std::string kept =
      own.substr(1, own.size() - 1 - (".morsenotes" + row.kind + "fedcba").size());
  EXPECT_TRUE(row.target.starts_with(kept)) << kept;
  EXPECT_TRUE(IsWellFormedUtf8(own)) << own;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameBesideTest,
    ::testing::Values(BesideCase{"Short", "/tmp/clue/", "noty.rtf", "-"},
                      BesideCase{"NoFolder", "", "klic.txt", "-old-"},
                      BesideCase{"LongestName", "/tmp/", std::string(251, 'n') + ".rtf", "-"},
                      BesideCase{"LongestNameOldCopy", "/tmp/", std::string(251, 'n') + ".rtf",
                                 "-old-"},
                      // Two bytes a letter: a cut in the middle of one would
                      // leave half a letter.
                      BesideCase{"LongestNameOfLetters", "/tmp/",
                                 [] {
                                   std::string letters;
                                   for (int k = 0; k < 127; ++k) {
                                     letters += "\xc5\x99";
                                   }
                                   return letters + "x";
                                 }(),
                                 "-"}),
    [](const ::testing::TestParamInfo<BesideCase>& row) { return row.param.name; });

} // namespace
