#pragma once

// The files that a run takes back if it does not end well: each file it has
// made or emptied, from the moment it exists or loses its old bytes until
// the run's point of success (the dialogue's close of its document, the
// commit of a run with a direction). An interruption takes back every one
// of them, from a signal handler or the console's own thread, so the list
// is consistent at every instant: it changes only while the interruptions
// are held, and a place's name is complete before its handle marks it used.
//
// The states of a file of the list: remembered (taken back by the run's
// release or an interruption), forgotten at the point of success (left as
// it is, whatever comes after), or taken back (emptied, its name removed)
// and forgotten.

#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// Holds every interruption off for as long as it lives; nested holds are
// one hold. A signal that comes meanwhile is delivered at the end of the
// outermost one.
class InterruptionsHeld {
public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// From a run's point of success to its end the interruptions stay held: one
// that comes after the point is too late to take anything back, and the run
// ends as it would have. The next run of the process lets them through.
void HoldInterruptionsToTheEnd();
void LetThroughWhatTheLastRunHeld();

struct TakeBackPlace {
  platform::Handle file = platform::NoHandle;
  // The name the file was opened or made by, ended by a NUL byte.
  std::array<char, 4096> name{};
};

class TakeBackList {
public:
  // The list of the run in progress: the one that an interruption takes
  // back, from its making to its end.
  explicit TakeBackList(std::span<TakeBackPlace> places);
  ~TakeBackList();
  TakeBackList(const TakeBackList&) = delete;
  TakeBackList& operator=(const TakeBackList&) = delete;

  // Each with the interruptions held. Remembering fails where every place
  // is taken or the name does not fit.
  bool Remember(platform::Handle file, std::string_view name);
  bool Holds(platform::Handle file) const;
  void Forget(platform::Handle file);
  // The file remembered as `file` is from now on remembered as `other`.
  void Replace(platform::Handle file, platform::Handle other);
  // The point of success: nothing is taken back any more.
  void ForgetEvery();

  // Takes the file back now, if it is remembered, and forgets it.
  void TakeBack(platform::Handle file);
  // What an interruption does: takes back every file of the run in
  // progress, with calls that are safe in a signal handler only.
  static void TakeBackEveryFileOfTheRun();

private:
  TakeBackPlace* PlaceOf(platform::Handle file);
  const TakeBackPlace* PlaceOf(platform::Handle file) const;

  std::span<TakeBackPlace> places_;
};

// A list with room for `Count` files, the most that a run holds at once.
template <std::size_t Count> struct TakeBackRoom {
  std::array<TakeBackPlace, Count> places{};
  TakeBackList list{places};
};
