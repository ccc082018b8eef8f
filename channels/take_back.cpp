/*
 * Keeps the files of the run in progress in a fixed set of places, where a place with NoHandle is
 * free. Holds are counted, so that functions which hold interruptions can call each other and only
 * the outermost hold reaches the platform. The newest list registers itself as the one that an
 * interruption takes back.
 */
#include "channels/take_back.h"

namespace {

// Only the run's own thread holds and lets through; the system's hold is
// taken by the outermost hold alone.
int holdDepth = 0;
bool heldToTheEnd = false;

// Read by an interruption: set and cleared with the interruptions held.
TakeBackList* runInProgress = nullptr;

void Hold() {
  if (holdDepth++ == 0) {
    platform::HoldInterruptions();
  }
}

void LetThrough() {
  if (--holdDepth == 0) {
    platform::LetInterruptionsThrough();
  }
}

} // namespace

InterruptionsHeld::InterruptionsHeld() { Hold(); }

InterruptionsHeld::~InterruptionsHeld() { LetThrough(); }

void HoldInterruptionsToTheEnd() {
  // The flag makes a second call add no further hold, as LetThroughWhatTheLastRunHeld gives back
  // just one.
  if (!heldToTheEnd) {
    heldToTheEnd = true;
    Hold();
  }
}

void LetThroughWhatTheLastRunHeld() {
  if (heldToTheEnd) {
    heldToTheEnd = false;
    LetThrough();
  }
}

TakeBackList::TakeBackList(std::span<TakeBackPlace> places) : places_(places) {
  InterruptionsHeld held;
  runInProgress = this;
}

TakeBackList::~TakeBackList() {
  InterruptionsHeld held;
  // A newer list may have registered meanwhile, and it must stay registered.
  if (runInProgress == this) {
    runInProgress = nullptr;
  }
}

TakeBackPlace* TakeBackList::PlaceOf(platform::Handle file) {
  for (TakeBackPlace& place : places_) {
    if (place.file == file) {
      return &place;
    }
  }
  return nullptr;
}

const TakeBackPlace* TakeBackList::PlaceOf(platform::Handle file) const {
  for (const TakeBackPlace& place : places_) {
    if (place.file == file) {
      return &place;
    }
  }
  return nullptr;
}

bool TakeBackList::Remember(platform::Handle file, std::string_view name) {
  TakeBackPlace* place = PlaceOf(platform::NoHandle);
  // The name needs one byte more for its NUL, so 4095 bytes is the longest that fits in 4096.
  if (place == nullptr || file == platform::NoHandle || name.size() >= place->name.size()) {
    return false;
  }
  name.copy(place->name.data(), name.size());
  place->name[name.size()] = '\0';
  place->file = file;
  return true;
}

bool TakeBackList::Holds(platform::Handle file) const {
  return file != platform::NoHandle && PlaceOf(file) != nullptr;
}

void TakeBackList::Forget(platform::Handle file) {
  // Free places carry NoHandle themselves, so looking it up would find a free place as if it were
  // a file.
  if (TakeBackPlace* place = file != platform::NoHandle ? PlaceOf(file) : nullptr) {
    place->file = platform::NoHandle;
  }
}

void TakeBackList::Replace(platform::Handle file, platform::Handle other) {
  if (TakeBackPlace* place = file != platform::NoHandle ? PlaceOf(file) : nullptr) {
    place->file = other;
  }
}

void TakeBackList::ForgetEvery() {
  for (TakeBackPlace& place : places_) {
    place.file = platform::NoHandle;
  }
}

void TakeBackList::TakeBack(platform::Handle file) {
  InterruptionsHeld held;
  if (TakeBackPlace* place = file != platform::NoHandle ? PlaceOf(file) : nullptr) {
    platform::TakeBackFile(place->file, place->name.data());
    place->file = platform::NoHandle;
  }
}

void TakeBackList::TakeBackEveryFileOfTheRun() {
  if (runInProgress == nullptr) {
    return;
  }
  // The places are only read here, not marked free: the list stays as it was for the run.
  for (const TakeBackPlace& place : runInProgress->places_) {
    if (place.file != platform::NoHandle) {
      platform::TakeBackFile(place.file, place.name.data());
    }
  }
}
