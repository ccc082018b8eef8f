/*
 * Opens, closes and releases the files of a run as one set. ListOutputs first turns the request
 * into a list of channels and names, and every later step walks that list. Opening goes in passes
 * over the whole list (hold, compare, check, empty), so a refusal comes before any output is
 * emptied.
 */
#include "conversion/run_files.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "conversion/driver.h"
#include "conversion/input_file.h"
#include "conversion/run_request.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

TextChannel KeyFile;
TextChannel MidiFile;
TextChannel MusicXmlFile;
TextChannel SvgFile;
TextChannel PdfFile;

namespace {

struct RunOutput {
  TextChannel* channel;
  const std::string* name;
  // The format writes back into what it has put: a size, an offset table.
  bool writesBack;
};

// Room for the document and the five further outputs.
std::array<RunOutput, 6> outputs{};
std::size_t outputCount = 0;

void ListOutput(TextChannel& channel, const std::optional<std::string>& name, bool writesBack) {
  if (name) {
    // The list points at the name inside the request, so the request must stay in place and
    // unchanged while the list is in use.
    outputs[outputCount++] = {&channel, &*name, writesBack};
  }
}

// In the order of the usage text, the document first.
void ListOutputs() {
  outputCount = 0;
  outputs[outputCount++] = {&OutputFile, &Request.output, false};
  ListOutput(MidiFile, Request.midi, true);
  ListOutput(MusicXmlFile, Request.musicXml, false);
  ListOutput(SvgFile, Request.svg, true);
  ListOutput(PdfFile, Request.pdf, true);
  ListOutput(KeyFile, Request.morseKey, false);
}

std::span<const RunOutput> Outputs() { return {outputs.data(), outputCount}; }

// The channel of "-" is the console's: standard input or standard output.
void Bind(TextChannel& channel, std::string_view name) {
  BindName(channel, name == StandardStreamName ? std::string_view{} : name);
}

std::string_view Shown(const std::string& name, std::string_view standardStream) {
  return name == StandardStreamName ? standardStream : std::string_view(name);
}

constexpr std::string_view NotRegular = "not a regular file";

void HoldEveryOutput() {
  for (const RunOutput& output : Outputs()) {
    Bind(*output.channel, *output.name);
    // Tested by name before the output is held; RefuseTargetsWithoutWriteBack repeats the test on
    // what is held.
    if (output.writesBack && NamesOtherThanRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, NotRegular);
    }
    HoldForWriting(*output.channel);
    CheckIo();
  }
}

void RefuseSharedFiles() {
  std::span<const RunOutput> all = Outputs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    RefuseIfSameFile(*all[i].channel, InputFile);
    CheckIo();
    // Only earlier outputs are compared, so each pair is met once: output 2 against 0 and 1.
    for (std::size_t j = 0; j < i; ++j) {
      RefuseIfSameFile(*all[i].channel, *all[j].channel);
      CheckIo();
    }
  }
}

// Checked again on what is held: the name may have changed in between.
void RefuseTargetsWithoutWriteBack() {
  for (const RunOutput& output : Outputs()) {
    if (output.writesBack && !IsRegularFile(*output.channel)) {
      StopWithFailureLine(*output.name, NotRegular);
    }
  }
}

void EmptyEveryOutput() {
  for (const RunOutput& output : Outputs()) {
    EmptyHeld(*output.channel);
    CheckIo();
  }
}

} // namespace

void OpenRunFiles() {
  ListOutputs();
  Bind(InputFile, Request.input);
  OpenForReading(InputFile);
  CheckIo();
  HoldEveryOutput();
  RefuseSharedFiles();
  RefuseTargetsWithoutWriteBack();
  EmptyEveryOutput();
}

void CloseRunFiles() {
  for (const RunOutput& output : Outputs()) {
    // Every output is written out before the first is closed, so a failed write is met while all
    // of them are still open.
    WriteOut(*output.channel);
    CheckIo();
  }
  CloseChannel(InputFile);
  CheckIo();
  for (const RunOutput& output : Outputs()) {
    CloseChannel(*output.channel);
    CheckIo();
  }
}

void ReleaseRunFiles() {
  for (const RunOutput& output : Outputs()) {
    // No CheckIo here, unlike in the other passes: an error does not keep the remaining files from
    // being released.
    ReleaseChannel(*output.channel);
  }
  ReleaseChannel(InputFile);
  // With the list empty, ShownNameOf finds no output any more, and a second release touches only
  // the input.
  outputCount = 0;
}

std::string_view ShownNameOf(const TextChannel* channel) {
  if (channel == &InputFile) {
    return Shown(Request.input, "standard input");
  }
  for (const RunOutput& output : Outputs()) {
    if (channel == output.channel) {
      return Shown(*output.name, "standard output");
    }
  }
  return {};
}
