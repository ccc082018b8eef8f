#pragma once

// The check of a melody read back: its decoded text is encoded again, and
// each letter's notes must have the pitches that the text gives them, so
// that an edited score still says its message with our notes.

#include "conversion/alphabet.h"
#include "conversion/failure_reporter.h"
#include "inputs/melody_letters.h"

#include <optional>
#include <vector>

// The first note where the melody and its text differ, as the reason of a
// failure line ("bar 12, note 3: E5 where the text gives D4"); none where
// they agree; in a recording the place is a time ("0:42.5, note 3"). The
// bars of letters and words are paired in their order with
// the text's tokens, the empty bars of both left out.
std::optional<Failure> MelodyDifference(const std::vector<ReadBar>& bars,
                                        std::uint64_t ticksASecond, AlphabetName alphabet,
                                        FailureReporter& reporter);
