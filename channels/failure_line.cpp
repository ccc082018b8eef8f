#include "channels/failure_line.h"

#include "channels/program_end.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t LineCapacity = 8192;
// Kept free of the name for the prefix, the reason and the line end.
constexpr std::size_t RoomBesideName = 512;

// The line is put together in a fixed buffer, so that it still appears when
// memory has run out; a name too long for it is cut.
class LineBuffer {
public:
  void Append(std::string_view text) {
    std::size_t count = std::min(text.size(), bytes_.size() - length_);
    if (count > 0) {
      std::memcpy(bytes_.data() + length_, text.data(), count);
      length_ += count;
    }
  }
  std::string_view View() const { return {bytes_.data(), length_}; }

private:
  std::array<char, LineCapacity> bytes_{};
  std::size_t length_ = 0;
};

} // namespace

void WriteFailureLine(std::string_view name, std::string_view reason) {
  LineBuffer line;
  line.Append("morsenotes: ");
  if (!name.empty()) {
    line.Append(name.substr(0, LineCapacity - RoomBesideName));
    line.Append(": ");
  }
  line.Append(reason.substr(0, RoomBesideName / 2));
  line.Append("\n");
  platform::WriteStandardError(line.View());
}

void StopWithFailureLine(std::string_view name, std::string_view reason) {
  WriteFailureLine(name, reason);
  EndProgram(FailureStatus);
}
