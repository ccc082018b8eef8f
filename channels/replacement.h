#pragma once

// An output written beside its target, into a temporary file of the same
// folder that takes the target's place only at the run's commit (see
// channels/commit.h), so that a target is never seen half written.
//
// The states of a replacement: prepared (the old target held, the
// temporary made and remembered for take-back), written and closed (the
// temporary complete and durable, a second handle keeping it held), put in
// place at the commit (the target's name on the new file, the old file kept
// under another name until the commit is over), and then either done (the
// old file removed) or taken out of place again (every name as it was).

#include "channels/take_back.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

// How the commit put a replacement in place, which is how it is undone.
enum class ReplacementStep {
  NotDone,
  // A new target: the temporary took the free name.
  Placed,
  // The old file and the temporary swapped names: the old one is kept
  // under the temporary's.
  Exchanged,
  // The old file got a second name first, then the temporary replaced the
  // target in one step.
  Linked,
  // A file system with neither: the old file was renamed aside, then the
  // temporary took the free name; for a moment the target had no file.
  SetAside,
};

struct Replacement {
  // The file that the output replaces, a symbolic link followed once.
  std::string target;
  // ".NAME.morsenotes-XXXXXX" beside it.
  std::string temporary;
  // Where the old file stays from the commit until it is removed.
  std::string kept;
  // The existing target, held against other runs; NoHandle where there is
  // none.
  platform::Handle held = platform::NoHandle;
  // Once the channel has closed the temporary: the second handle that still
  // holds it.
  platform::Handle written = platform::NoHandle;
  ReplacementStep step = ReplacementStep::NotDone;
};

// Where `name` leads to a regular file with no other name, or to nothing
// yet, and a file can be made in its folder: holds the target without
// changing it and makes the temporary, with the target's permissions,
// remembered by `list` from the moment it exists; `temporaryFile` is its
// handle. Otherwise sets `inPlace` and opens nothing: the output is
// written into the target.
platform::ErrorNumber PrepareReplacement(const char* name, TakeBackList* list,
                                         Replacement& replacement, platform::Handle& temporaryFile,
                                         bool& inPlace);

// A fresh name beside `path`: ".NAME.morsenotes" with `kind` and six hex
// digits of `number`, NAME cut short where the whole would be longer than
// a name in a folder may be.
std::string NameBeside(const std::string& path, std::string_view kind, std::uint32_t number);

// Lets go of what the replacement still holds: the old target and the
// second handle of the temporary. The temporary's take-back is the list's.
void LetGoOfReplacement(Replacement& replacement);
