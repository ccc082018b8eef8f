/*
 * Gathers the whole report of a failure in a fixed buffer, writes out what the console channel
 * still holds, and then sends the report straight to the standard output handle, past the channel.
 */
#include "channels/failure_report.h"

#include "channels/text_channel.h"
#include "channels/upper_hex.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Text in a fixed buffer, cut at its end: the report must still appear when
// memory has run out.
class FixedText {
public:
  void Add(std::string_view piece) {
    // With 1000 bytes held, a piece of 30 gives only its first 24; after that the count is 0 and
    // later pieces add nothing.
    const std::size_t count = std::min(piece.size(), text_.size() - size_);
    std::copy_n(piece.data(), count, text_.data() + size_);
    size_ += count;
  }
  const char* Data() const { return text_.data(); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(size_); }

private:
  std::array<char, 1024> text_{};
  std::size_t size_ = 0;
};

} // namespace

void FailureReport(TextChannel& consoleOutput, const Exception& failure) {
  const std::string_view message = failure.Message();
  const std::array<char, 8> position = UpperHex<8>(failure.Position());
  FixedText text;
  text.Add("Exception ");
  text.Add(failure.KindName());
  text.Add(" in module ");
  text.Add(platform::ModuleName());
  text.Add(" at ");
  text.Add({position.data(), position.size()});
  text.Add(".\n");
  text.Add(message);
  // The test for an empty message comes first, since back() on an empty view is undefined.
  text.Add(!message.empty() && message.back() != '.' ? "." : "");
  const std::uint32_t count = text.Size();

  if (consoleOutput.state == ChannelState::Writing) {
    WriteOut(consoleOutput);
  }
  platform::Handle output = platform::NoHandle;
  if (platform::StandardOutput(output) == 0) {
    platform::WriteBytes(output, text.Data(), count);
    platform::WriteBytes(output, "\r\n", 2);
  }
}
