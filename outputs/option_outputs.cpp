/*
 * Joins the reading of Morse to the key and the melody check. StartReading must come before Finish
 * when a check is asked for, since it sets the reader_ and reporter_ that the check uses.
 */
#include "outputs/option_outputs.h"

#include "channels/failure_line.h"
#include "inputs/morse_input.h"
#include "outputs/melody_check.h"

void OptionOutputs::StartReading(InputText& input) {
  const std::string_view inputName = files_.ShownNameOf(&files_.InputFile);
  reader_ = StartReadingMorse(input, request_.notation, inputName);
  if (request_.check && reader_->MelodyBars() == nullptr) {
    StopWithFailureLine(inputName, {Fault::CheckNeedsMelody});
  }
  reporter_ = &input.reporter;
  // Key() is null until Start has made the key, so the tee is put in only after that.
  if (KeyWriter* key = keyAndMelody_.Key()) {
    keyTee_ = std::make_unique<KeyTee>(*reader_, *key);
    input.InputFile.source = keyTee_.get();
  }
}

void OptionOutputs::Finish() {
  if (request_.check) {
    // Checked before the key and melody are finished, so a difference is told first.
    const std::optional<Failure> difference = MelodyDifference(
        *reader_->MelodyBars(), reader_->TicksASecond(), request_.alphabet, *reporter_);
    if (difference) {
      StopWithFailureLine(files_.ShownNameOf(&files_.InputFile), *difference);
    }
  }
  keyAndMelody_.Finish();
}
