#pragma once

// The files and further outputs of a run with a direction, as the driver
// takes them.

#include "conversion/driver.h"
#include "inputs/input_reader.h"
#include "outputs/key_and_melody.h"
#include "outputs/key_tee.h"
#include "outputs/run_files.h"
#include "outputs/run_request.h"

#include <memory>

class OptionOutputs final : public RunOutputs {
public:
  OptionOutputs(const RunRequest& request, RunFiles& files)
      : request_(request), files_(files), keyAndMelody_(request, files) {}

  void OpenFiles() override { files_.Open(); }
  bool Plain() const override { return request_.plain; }
  AlphabetName Alphabet() const override { return request_.alphabet; }
  void StartReading(InputText& input) override;
  void Start() override { keyAndMelody_.Start(); }
  bool TakesWords() const override { return keyAndMelody_.On(); }
  void Word(const WordState& word, const WordNotes& notes) override {
    keyAndMelody_.Word(word, notes);
  }
  void Finish() override;
  void CloseFiles() override { files_.Close(); }

private:
  const RunRequest& request_;
  RunFiles& files_;
  KeyAndMelody keyAndMelody_;
  std::unique_ptr<InputReader> reader_;
  // The Morse read, on its way to the key.
  std::unique_ptr<KeyTee> keyTee_;
  FailureReporter* reporter_ = nullptr;
};
