/*
 * Formats a failure's kind, module, position and message, then writes them straight to the
 * platform's standard output. The console channel is written out first, which keeps the report
 * behind earlier output.
 */
#include "channels/failure_report.h"

#include "channels/text_channel.h"
#include "platform/platform.h"

#include <array>
#include <cstdio>
#include <string>

void FailureReport(TextChannel& consoleOutput, const Exception& failure) {
  // The report is formatted into a fixed buffer: it must still appear when
  // memory has run out.
  std::array<char, 1024> text{};
  std::string_view message = failure.Message();
  // Adds a full stop only where a message lacks one; an empty message gets none.
  const char* fullStop = !message.empty() && message.back() != '.' ? "." : "";
  int length =
      std::snprintf(text.data(), text.size(), "Exception %.*s in module %s at %08X.\n%.*s%s",
                    static_cast<int>(failure.KindName().size()), failure.KindName().data(),
                    platform::ModuleName().c_str(), failure.Position(),
                    static_cast<int>(message.size()), message.data(), fullStop);
  if (length < 0) {
    return;
  }
  // snprintf returns the length the whole text would have had: for 1500 only the 1023 bytes that
  // fitted are written.
  auto count = static_cast<std::uint32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1));

  if (consoleOutput.state == ChannelState::Writing) {
    WriteOut(consoleOutput);
  }
  platform::Handle output = platform::NoHandle;
  if (platform::StandardOutput(output) == 0) {
    platform::WriteBytes(output, text.data(), count);
    platform::WriteBytes(output, "\r\n", 2);
  }
}
