#include "inputs/input_table.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A byte of a sign: "." and "-", "_", and every byte of a character above
// ASCII, which may be a dot or a dash of copied text.
bool IsSignByte(char byte) {
  return byte == '.' || byte == '-' || byte == '_' || static_cast<unsigned char>(byte) >= 0x80;
}

bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

// The groups of a line, apart by blanks, and whether each is signs alone.
struct LineGroups {
  std::size_t signGroups = 0;
  std::size_t otherGroups = 0;
  bool signBeforeSlash = false;
};

LineGroups GroupsOf(std::string_view line) {
  LineGroups groups;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && IsBlank(line[k])) {
      ++k;
    }
    if (k == line.size()) {
      break;
    }
    bool signsAlone = true;
    for (; k < line.size() && !IsBlank(line[k]); ++k) {
      signsAlone = signsAlone && IsSignByte(line[k]);
      if (line[k] == '/' && k > 0 && IsSignByte(line[k - 1])) {
        groups.signBeforeSlash = true;
      }
    }
    ++(signsAlone ? groups.signGroups : groups.otherGroups);
  }
  return groups;
}

std::vector<LineGroups> LinesOf(std::string_view beginning) {
  std::vector<LineGroups> lines;
  while (!beginning.empty()) {
    const std::size_t end = std::min(beginning.find('\n'), beginning.size());
    lines.push_back(GroupsOf(beginning.substr(0, end)));
    beginning.remove_prefix(std::min(end + 1, beginning.size()));
  }
  return lines;
}

} // namespace

// The copied dots and dashes are those that the decoder reads.
bool HoldsSign(std::string_view beginning) {
  constexpr std::array<std::string_view, 6> CopiedSigns{
      "\xC2\xB7", "\xE2\x80\xA2", "\xE2\x88\x99", "\xE2\x88\x92", "\xE2\x80\x93", "\xE2\x80\x94"};
  return beginning.find_first_of(".-_") != std::string_view::npos ||
         std::any_of(CopiedSigns.begin(), CopiedSigns.end(), [beginning](std::string_view sign) {
           return beginning.find(sign) != std::string_view::npos;
         });
}

// A letter's signs followed by its "/" at once.
Shows ShowsSlashes(std::string_view beginning) {
  const std::vector<LineGroups> lines = LinesOf(beginning);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].signBeforeSlash) {
      return k + 1;
    }
  }
  return std::nullopt;
}

// Two letters on one line with blanks between them.
Shows ShowsSpaces(std::string_view beginning) {
  const std::vector<LineGroups> lines = LinesOf(beginning);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!lines[k].signBeforeSlash && lines[k].signGroups >= 2) {
      return k + 1;
    }
  }
  return std::nullopt;
}

// Two lines or more of one letter each, signs on one of them at least, and
// no line of more: a character that passes through is a letter too.
Shows ShowsLines(std::string_view beginning) {
  const std::vector<LineGroups> lines = LinesOf(beginning);
  Shows second;
  std::size_t letterLines = 0;
  bool anySigns = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const LineGroups& line = lines[k];
    const std::size_t groups = line.signGroups + line.otherGroups;
    if (groups == 0) {
      continue;
    }
    if (groups != 1 || line.signBeforeSlash) {
      return std::nullopt;
    }
    anySigns = anySigns || line.signGroups == 1;
    if (++letterLines == 2) {
      second = k + 1;
    }
  }
  return anySigns ? second : std::nullopt;
}

const InputRow& InputRowOf(MorseNotation notation) {
  return *std::find_if(MorseInputs.begin(), MorseInputs.end(),
                       [notation](const InputRow& row) { return row.notation == notation; });
}
