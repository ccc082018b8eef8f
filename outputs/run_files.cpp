#include "outputs/run_files.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"

#include <functional>
#include <string>
#include <utility>

namespace {

template <std::size_t... Rows>
std::array<TextChannel, sizeof...(Rows)> ChannelsOn(IoStatus& io, std::index_sequence<Rows...>) {
  return {((void)Rows, TextChannel{io})...};
}

// The channel of "-" is the console's: standard input or standard output.
void Bind(TextChannel& channel, std::string_view name) {
  BindName(channel, name == StandardStreamName ? std::string_view{} : name);
}

std::string_view Shown(const std::string& name, std::string_view standardStream) {
  return name == StandardStreamName ? standardStream : std::string_view(name);
}

constexpr std::string_view NotRegular = "not a regular file";

// The RTF document goes out 128 bytes at a time, as the dialogue's does;
// every other output, many times larger, a block of 64 KiB at a time.
constexpr std::size_t OutputBlockSize = std::size_t{64} * 1024;

} // namespace

// In the order of the usage text, the document first.
RunFiles::RunFiles(Console& console, const RunRequest& request)
    : InputFile(console.io), OutputFile(console.io), request_(request),
      further_(ChannelsOn(console.io, std::make_index_sequence<FurtherOutputs.size()>{})) {
  outputs_[outputCount_++] = {&OutputFile, &request_.output, false, {}};
  if (request_.plain) {
    WriteInBlocks(OutputFile, OutputBlockSize);
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (const std::optional<std::string>& name = request_.further[row]) {
      outputs_[outputCount_++] = {&further_[row], &*name, FurtherOutputs[row].writesBack,
                                  FurtherOutputs[row].option};
      WriteInBlocks(further_[row], OutputBlockSize);
    }
  }
}

// Before it is held, an output is looked up by its name: holding a file that
// the run already has open would fail as a file in use by another program.
void RunFiles::HoldEveryOutput() {
  std::span<const Output> all = Outputs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Output& output = all[i];
    Bind(*output.channel, *output.name);
    if (output.writesBack && NamesOtherThanRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, NotRegular);
    }
    RefuseSharing(
        i, [&output](const TextChannel& other) { return NamesFileOf(*output.channel, other); });
    HoldForWriting(*output.channel);
    CheckIo(*output.channel);
  }
}

// Checked again on what is held: the names may have changed in between.
void RunFiles::RefuseSharedFiles() {
  std::span<const Output> all = Outputs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    RefuseSharing(
        i, [&all, i](const TextChannel& other) { return IsSameFile(*all[i].channel, other); });
  }
}

void RunFiles::RefuseSharing(std::size_t i, const std::function<bool(const TextChannel&)>& shares) {
  std::span<const Output> all = Outputs();
  if (shares(InputFile)) {
    StopWithFailureLine(*all[i].name, "is the same file as the input");
  }
  for (std::size_t j = 0; j < i; ++j) {
    if (shares(*all[j].channel)) {
      std::string reason = "is the same file as ";
      if (all[j].option.empty()) {
        reason += "the output";
      } else {
        reason.append("--").append(all[j].option).append("'s");
      }
      StopWithFailureLine(*all[i].name, reason);
    }
  }
}

// Checked again on what is held: the name may have changed in between.
void RunFiles::RefuseTargetsWithoutWriteBack() {
  for (const Output& output : Outputs()) {
    if (output.writesBack && !IsRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, NotRegular);
    }
  }
}

void RunFiles::EmptyEveryOutput() {
  for (const Output& output : Outputs()) {
    EmptyHeld(*output.channel);
    CheckIo(*output.channel);
  }
}

void RunFiles::Open() {
  Bind(InputFile, request_.input);
  OpenForReading(InputFile);
  CheckIo(InputFile);
  HoldEveryOutput();
  RefuseSharedFiles();
  RefuseTargetsWithoutWriteBack();
  EmptyEveryOutput();
}

void RunFiles::Close() {
  for (const Output& output : Outputs()) {
    WriteOut(*output.channel);
    CheckIo(*output.channel);
  }
  CloseChannel(InputFile);
  CheckIo(InputFile);
  for (const Output& output : Outputs()) {
    CloseChannel(*output.channel);
    CheckIo(*output.channel);
  }
}

void RunFiles::Release() {
  for (const Output& output : Outputs()) {
    ReleaseChannel(*output.channel);
  }
  ReleaseChannel(InputFile);
}

std::string_view RunFiles::ShownNameOf(const TextChannel* channel) const {
  if (channel == &InputFile) {
    return Shown(request_.input, "standard input");
  }
  for (const Output& output : Outputs()) {
    if (channel == output.channel) {
      return Shown(*output.name, "standard output");
    }
  }
  return {};
}
