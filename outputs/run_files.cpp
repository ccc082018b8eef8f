#include "outputs/run_files.h"

#include "channels/check_io.h"
#include "channels/commit.h"
#include "channels/failure_line.h"
#include "channels/held_file.h"
#include "channels/program_end.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The RTF document goes out 128 bytes at a time, as the dialogue's does;
// every other output, many times larger, a block of 64 KiB at a time.
constexpr std::size_t OutputBlockSize = std::size_t{64} * 1024;

} // namespace

// In the order of the usage text, the document first.
RunFiles::RunFiles(Console& console, const RunRequest& request)
    : InputFile(console.io), OutputFile(console.io), request_(request),
      further_(ChannelsOn(console.io, std::make_index_sequence<FurtherOutputs.size()>{})) {
  kept_.fill(platform::NoHandle);
  OutputFile.takeBack = &takeBack_.list;
  outputs_[outputCount_++] = {&OutputFile, &request_.output, false, {}};
  if (request_.plain) {
    WriteInBlocks(OutputFile, OutputBlockSize);
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (const std::optional<std::string>& name = request_.further[row]) {
      further_[row].takeBack = &takeBack_.list;
      outputs_[outputCount_++] = {&further_[row], &*name, FurtherOutputs[row].writesBack,
                                  FurtherOutputs[row].option};
      WriteInBlocks(further_[row], OutputBlockSize);
    }
  }
}

// Before it is held, an output is looked up by its name: holding a file that
// the run already has open would fail as a file in use by another program,
// and two temporaries for one target would both be put in its place.
void RunFiles::HoldEveryOutput() {
  std::span<const Output> all = Outputs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Output& output = all[i];
    Bind(*output.channel, *output.name);
    if (output.writesBack && NamesOtherThanRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, {Fault::NotRegular});
    }
    const std::string& name = output.channel->name;
    const std::string target = name.empty() ? std::string{} : platform::TargetOf(name.c_str());
    RefuseSharing(i, NamesFileOf(*output.channel, InputFile), [&](std::size_t j) {
      if (!IsReplaced(j)) {
        return NamesFileOf(*output.channel, *all[j].channel);
      }
      const Replacement& earlier = replacements_[j];
      return (!target.empty() && earlier.target == target) ||
             (earlier.held != platform::NoHandle && !name.empty() &&
              platform::NamesFileOf(name.c_str(), earlier.held));
    });
    HoldOutput(i);
    CheckIo(*output.channel);
  }
}

// The file of a standard stream is the stream's: it is written where the
// stream writes, never emptied or taken back, and cannot be written back.
void RunFiles::HoldOutput(std::size_t i) {
  const Output& output = outputs_[i];
  const std::string& name = output.channel->name;
  streams_[i] =
      name.empty() ? platform::StandardStream::None : platform::StandardStreamOf(name.c_str());
  if (streams_[i] == platform::StandardStream::None) {
    HoldReplacement(*output.channel, replacements_[i]);
    return;
  }
  if (output.writesBack) {
    StopWithFailureLine(*output.name, {streams_[i] == platform::StandardStream::Output
                                           ? Fault::SameAsStandardOutput
                                           : Fault::SameAsStandardError});
  }
  OpenAsStandardStream(*output.channel, streams_[i]);
}

// Checked again on what is held: the names may have changed in between.
void RunFiles::RefuseSharedFiles() {
  const platform::Handle input =
      InputFile.state != ChannelState::Closed ? InputFile.handle : platform::NoHandle;
  for (std::size_t i = 0; i < outputCount_; ++i) {
    const platform::Handle file = HeldFileOf(i);
    auto sameAs = [file](platform::Handle other) {
      return file != platform::NoHandle && other != platform::NoHandle &&
             platform::SameFile(file, other);
    };
    RefuseSharing(i, sameAs(input), [&](std::size_t j) { return sameAs(HeldFileOf(j)); });
  }
}

void RunFiles::RefuseSharing(std::size_t i, bool sharesInput,
                             const std::function<bool(std::size_t)>& sharesOutput) {
  std::span<const Output> all = Outputs();
  if (sharesInput) {
    StopWithFailureLine(*all[i].name, {Fault::SameAsInput});
  }
  for (std::size_t j = 0; j < i; ++j) {
    if (sharesOutput(j)) {
      StopWithFailureLine(*all[i].name,
                          all[j].option.empty()
                              ? Failure{Fault::SameAsOutput}
                              : Failure{Fault::SameAsOption, {std::string(all[j].option)}});
    }
  }
}

bool RunFiles::IsReplaced(std::size_t i) const { return !replacements_[i].temporary.empty(); }

// The target that output `i` ends in, where it is there to compare: the
// file written in place, or the existing file that the temporary replaces.
platform::Handle RunFiles::HeldFileOf(std::size_t i) const {
  if (IsReplaced(i)) {
    return replacements_[i].held;
  }
  const TextChannel& channel = *outputs_[i].channel;
  return channel.state != ChannelState::Closed ? channel.handle : platform::NoHandle;
}

// Checked again on what is held: the name may have changed in between.
void RunFiles::RefuseTargetsWithoutWriteBack() {
  for (const Output& output : Outputs()) {
    if (output.writesBack && !IsRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, {Fault::NotRegular});
    }
  }
}

void RunFiles::EmptyEveryOutput() {
  for (std::size_t i = 0; i < outputCount_; ++i) {
    if (!IsReplaced(i) && streams_[i] == platform::StandardStream::None) {
      EmptyHeld(*outputs_[i].channel);
      CheckIo(*outputs_[i].channel);
    }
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

// Each output is complete, durable and closed before the commit, which is
// the run's point of success: nothing can fail after it but the clearing up.
void RunFiles::Close() {
  for (std::size_t i = 0; i < outputCount_; ++i) {
    TextChannel& channel = *outputs_[i].channel;
    WriteOut(channel);
    CheckIo(channel);
    if (IsReplaced(i)) {
      FlushToDisk(channel);
      CheckIo(channel);
    }
    CloseKeepingHold(channel, IsReplaced(i) ? replacements_[i].written : kept_[i]);
    CheckIo(channel);
  }
  CloseChannel(InputFile);
  CheckIo(InputFile);
  Commit();
}

// The temporaries take their targets' places together; a target that
// cannot be replaced leaves all as before. A failure after the point of
// success says that the outputs are in place.
void RunFiles::Commit() {
  std::vector<Replacement*> replaced;
  std::vector<std::size_t> outputOf;
  for (std::size_t i = 0; i < outputCount_; ++i) {
    if (IsReplaced(i)) {
      replaced.push_back(&replacements_[i]);
      outputOf.push_back(i);
    }
  }
  const CommitOutcome outcome = CommitReplacements(replaced, takeBack_.list);
  if (outcome.failure == 0) {
    return;
  }
  const std::string& name = *outputs_[outputOf[outcome.failed]].name;
  const platform::FailureCause cause = CauseOfTransferFailure(outcome.failure);
  switch (outcome.stage) {
  case CommitOutcome::Stage::PuttingInPlace:
    WriteFailureLine(name, cause);
    break;
  case CommitOutcome::Stage::RemovingOldCopy: {
    const std::string& copy = replacements_[outputOf[outcome.failed]].kept;
    WriteFailureLine(name,
                     {Fault::OldCopyKept,
                      {ShownAsText(std::string_view(copy).substr(platform::NameStart(copy)))}},
                     cause);
    break;
  }
  case CommitOutcome::Stage::FlushingFolder:
    WriteFailureLine(name, {Fault::FolderNotFlushed}, cause);
    break;
  }
  EndProgram(FailureStatus);
}

// What is still remembered is taken back: the run did not reach its commit.
void RunFiles::Release() {
  for (std::size_t i = 0; i < outputCount_; ++i) {
    ReleaseChannel(*outputs_[i].channel);
    for (platform::Handle* kept : {&kept_[i], &replacements_[i].written}) {
      if (*kept != platform::NoHandle) {
        DiscardFile(*kept, &takeBack_.list);
        *kept = platform::NoHandle;
      }
    }
    LetGoOfReplacement(replacements_[i]);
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
