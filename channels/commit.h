#pragma once

// The commit of a run's outputs: the run's point of success. Every output
// is complete, flushed and closed before it (a second handle keeping each
// held); the commit puts every replacement in place, all or none, and from
// then on the interruptions stay held and nothing is taken back.
//
// The commits into one folder follow one another: each takes the folder's
// lock (the folders of a run in a fixed order), so that an undo never meets
// another run's file at a name, and two runs on the same outputs end as if
// one ran after the other. Each step is one system call, and every target
// that is replaced has, at every instant, its old file or its new complete
// one: the old file is swapped with the temporary, or kept under a second
// name before the temporary replaces it. Only a file system with neither
// sets the old file aside first, leaving the target empty for a moment.

#include "channels/replacement.h"
#include "channels/take_back.h"
#include "platform/platform.h"

#include <cstddef>
#include <span>

struct CommitOutcome {
  // What failed, 0 for nothing.
  platform::ErrorNumber failure = 0;
  // The replacement that it concerns.
  std::size_t failed = 0;
  enum class Stage {
    // Putting the outputs in place: every one is as it was.
    PuttingInPlace,
    // After the point of success: every output is in place.
    RemovingOldCopy,
    FlushingFolder,
  };
  Stage stage = Stage::PuttingInPlace;
};

// Puts every replacement in its target's place and forgets every file of
// `list`; where one cannot be put in place, undoes the others, changes
// nothing of the list and tells which. The interruptions stay held from
// the folders' locks on, to the end of the run.
CommitOutcome CommitReplacements(std::span<Replacement* const> replacements, TakeBackList& list);
