/*
 * Makes one conversion run in one of two setups, chosen by the direction of the request: Asked
 * gives the dialogue, and the others a run with files, reporter and further outputs built from the
 * request. Both setups hand RunUntilEnd three callbacks, for the conversion, the release of the
 * files and the telling of a failure, and return its status.
 */
#include "program/run_program.h"

#include "channels/program_end.h"
#include "channels/take_back.h"
#include "channels/text_channel.h"
#include "conversion/dialogue_report.h"
#include "conversion/driver.h"
#include "outputs/one_line_report.h"
#include "outputs/option_outputs.h"
#include "outputs/run_files.h"
#include "platform/platform.h"

namespace {

// The dialogue: "vstup.txt" into "vystup.rtf", the way asked at the prompt.
std::int32_t RunTheDialogue() {
  Console console;
  // Declared before `outputFile`, which keeps a pointer to its list, so that it is destroyed after
  // it.
  TakeBackRoom<1> takeBack;
  TextChannel inputFile(console.io);
  TextChannel outputFile(console.io);
  outputFile.takeBack = &takeBack.list;
  DialogueReporter reporter(console);
  Conversion run(console, inputFile, outputFile, reporter);
  return RunUntilEnd(
      console, [&run] { RunConversion(run, Direction::Asked, nullptr); },
      [&run] { ReleaseDialogueFiles(run); },
      [&reporter](const Exception& failure) { reporter.TellFailure(failure); });
}

std::int32_t RunTheRequest(const RunRequest& request) {
  // Each object here is built from earlier ones, so the order of the declarations matters.
  Console console;
  RunFiles files(console, request);
  OneLineReporter reporter(files);
  Conversion run(console, files.InputFile, files.OutputFile, reporter);
  OptionOutputs outputs(request, files);
  return RunUntilEnd(
      console, [&] { RunConversion(run, request.direction, &outputs); },
      [&files] { files.Release(); },
      [&reporter](const Exception& failure) { reporter.TellFailure(failure); });
}

} // namespace

std::int32_t RunProgram(const RunRequest& request) {
  LetThroughWhatTheLastRunHeld();
  return request.direction == Direction::Asked ? RunTheDialogue() : RunTheRequest(request);
}
