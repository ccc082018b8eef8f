#pragma once

// The files of a run with a direction: the input, the document and every
// further output that the request names. All outputs are one unit: none is
// emptied before every one is held and checked, and an unfinished run takes
// back every one that it has emptied or created.

#include "channels/replacement.h"
#include "channels/take_back.h"
#include "channels/text_channel.h"
#include "outputs/output_table.h"
#include "outputs/run_request.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class RunFiles {
public:
  RunFiles(Console& console, const RunRequest& request);
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Opens the input, then holds every output; refuses an output that is the
  // same file as the input or as another output, and an output that writes
  // back and is not a regular file; only then empties every output. A failure on the way leaves
  // every file as it was.
  void Open();
  // Writes out, flushes and closes every output, then the input, and
  // commits the outputs: the run's point of success.
  void Close();
  // Releases every file at the end of the run; what is unfinished is taken
  // back.
  void Release();

  // The channel of the further output of row `row`, and whether the request
  // names it.
  TextChannel& FurtherFile(std::size_t row) { return further_[row]; }
  bool Wants(std::size_t row) const { return request_.further[row].has_value(); }
  // The name under which a failure line shows the file of `channel`: the
  // name given, "standard input" or "standard output" for "-", or nothing
  // for a channel that is none of the run's files.
  std::string_view ShownNameOf(const TextChannel* channel) const;
  // Whether `channel` is the document written to standard output.
  bool IsStandardOutput(const TextChannel* channel) const {
    return channel == &OutputFile && request_.output == StandardStreamName;
  }

  TextChannel InputFile;
  TextChannel OutputFile;

private:
  struct Output {
    TextChannel* channel;
    const std::string* name;
    bool writesBack;
    // The long option that names it, without its dashes; none for the
    // document.
    std::string_view option;
  };
  // The document and every row of the table: the most files that a run
  // holds, and so the most that it may have to take back.
  static constexpr std::size_t MostOutputs = 1 + FurtherOutputs.size();

  std::span<const Output> Outputs() const { return {outputs_.data(), outputCount_}; }
  void HoldEveryOutput();
  void RefuseSharedFiles();
  // Stops the run when output `i` shares its file with the input or an
  // output before it.
  void RefuseSharing(std::size_t i, bool sharesInput,
                     const std::function<bool(std::size_t)>& sharesOutput);
  bool IsReplaced(std::size_t i) const;
  platform::Handle HeldFileOf(std::size_t i) const;
  void RefuseTargetsWithoutWriteBack();
  void EmptyEveryOutput();
  void Commit();
  void HoldOutput(std::size_t i);

  const RunRequest& request_;
  TakeBackRoom<MostOutputs> takeBack_;
  std::array<TextChannel, FurtherOutputs.size()> further_;
  std::array<Output, MostOutputs> outputs_{};
  // Output k's replacement, where it is written beside its target.
  std::array<Replacement, MostOutputs> replacements_{};
  // Output k written in place, once closed: the second handle that keeps
  // it held until the commit.
  std::array<platform::Handle, MostOutputs> kept_{};
  // The standard stream whose file output k is, if any.
  std::array<platform::StandardStream, MostOutputs> streams_{};
  std::size_t outputCount_ = 0;
};
