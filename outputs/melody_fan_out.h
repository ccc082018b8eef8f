/*
 * Keeps a fixed array of sink pointers and forwards each call to them in the order they were
 * added, before returning to the caller.
 */
#pragma once

// Hands each melody event to every melody output of the run.

#include "melody/melody_sink.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

class MelodyFanOut {
public:
  static constexpr std::size_t Capacity = 4;

  // Holds at most Capacity sinks between two Clears. The pointer is not owned, so the sink must
  // outlive its use here.
  void Add(MelodySink& sink) { sinks_[count_++] = &sink; }
  void Clear() { count_ = 0; }
  bool Empty() const { return count_ == 0; }

  void Note(char letter) {
    for (MelodySink* sink : Sinks()) {
      sink->Note(letter);
    }
  }
  void Words(std::string_view text) {
    for (MelodySink* sink : Sinks()) {
      sink->Words(text);
    }
  }
  void BarLine() {
    for (MelodySink* sink : Sinks()) {
      sink->BarLine();
    }
  }
  void End() {
    for (MelodySink* sink : Sinks()) {
      sink->End();
    }
  }

private:
  // Spans just the first `count_` entries, so pointers left behind by Clear are not called.
  std::span<MelodySink* const> Sinks() const { return {sinks_.data(), count_}; }

  std::array<MelodySink*, Capacity> sinks_{};
  std::size_t count_ = 0;
};
