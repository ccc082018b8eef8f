#include "channels/commit.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

using platform::ErrorNumber;
using platform::Handle;

constexpr int NameAttempts = 16;
constexpr std::size_t NoFolder = static_cast<std::size_t>(-1);

bool Is(ErrorNumber failure, ErrorNumber number) {
  return platform::ShownNumber(failure) == number;
}

bool Names(const std::string& name, Handle file) {
  return file != platform::NoHandle && platform::NamesFileOf(name.c_str(), file);
}

// The folders of the replacements, each once, locked in the order of
// their identities, which every run sees the same: two runs never wait for
// each other's folders crosswise. A folder that cannot be opened or locked
// (a file system without locks) is committed into without its lock.
class LockedFolders {
public:
  explicit LockedFolders(std::span<Replacement* const> replacements) {
    for (const Replacement* replacement : replacements) {
      folderOf_.push_back(Open(replacement->target));
    }
    std::vector<std::size_t> order(folders_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return std::tie(folders_[a].device, folders_[a].index) <
             std::tie(folders_[b].device, folders_[b].index);
    });
    for (std::size_t k : order) {
      platform::LockFolder(folders_[k]);
    }
  }
  ~LockedFolders() {
    for (platform::Folder& folder : folders_) {
      platform::CloseFolder(folder);
    }
  }
  LockedFolders(const LockedFolders&) = delete;
  LockedFolders& operator=(const LockedFolders&) = delete;

  // The first failure to make the folders' names durable, and the first
  // replacement in that folder.
  void Flush(CommitOutcome& outcome) const {
    for (std::size_t k = 0; k < folders_.size(); ++k) {
      ErrorNumber failure = platform::FlushFolder(folders_[k]);
      if (failure != 0 && outcome.failure == 0) {
        auto first = std::find(folderOf_.begin(), folderOf_.end(), k);
        outcome = {failure, static_cast<std::size_t>(first - folderOf_.begin()),
                   CommitOutcome::Stage::FlushingFolder};
      }
    }
  }

private:
  std::size_t Open(const std::string& target) {
    platform::Folder folder;
    if (platform::OpenFolderOf(target, folder) != 0) {
      return NoFolder;
    }
    for (std::size_t k = 0; k < folders_.size(); ++k) {
      if (folders_[k].device == folder.device && folders_[k].index == folder.index) {
        platform::CloseFolder(folder);
        return k;
      }
    }
    folders_.push_back(folder);
    return folders_.size() - 1;
  }

  std::vector<platform::Folder> folders_;
  std::vector<std::size_t> folderOf_;
};

// Gives the old file a fresh name beside its target by `give`, which fails
// with `taken` where the name is another file's already.
template <typename Give>
ErrorNumber KeepUnderFreshName(Replacement& replacement, ErrorNumber taken, Give give) {
  ErrorNumber failure = taken;
  for (int attempt = 0; attempt < NameAttempts && Is(failure, taken); ++attempt) {
    std::string name = NameBeside(replacement.target, "-old-", platform::FreshNumber());
    failure = give(name);
    if (failure == 0) {
      replacement.kept = std::move(name);
    }
  }
  return failure;
}

ErrorNumber LinkAndReplace(Replacement& replacement) {
  Replacement& r = replacement;
  if (ErrorNumber failure =
          KeepUnderFreshName(r, platform::FileExists, [&r](const std::string& name) {
            return platform::KeepSecondName(r.target.c_str(), name.c_str());
          })) {
    return failure;
  }
  if (ErrorNumber failure =
          platform::ReplaceName(r.written, r.temporary.c_str(), r.target.c_str(), r.held)) {
    platform::RemoveName(r.kept.c_str());
    r.kept.clear();
    return failure;
  }
  r.step = ReplacementStep::Linked;
  return 0;
}

ErrorNumber SetAsideAndPlace(Replacement& replacement) {
  Replacement& r = replacement;
  if (ErrorNumber failure =
          KeepUnderFreshName(r, platform::SharingViolation, [&r](const std::string& name) {
            return platform::RenameToFreeName(r.held, r.target.c_str(), name.c_str());
          })) {
    return failure;
  }
  if (ErrorNumber failure =
          platform::RenameToFreeName(r.written, r.temporary.c_str(), r.target.c_str())) {
    platform::RenameToFreeName(r.held, r.kept.c_str(), r.target.c_str());
    r.kept.clear();
    return failure;
  }
  r.step = ReplacementStep::SetAside;
  return 0;
}

// One replacement in its target's place, or, where that fails, every name
// of it as before. The old file must still be at the target: a file that
// another program put there is not this run's to replace.
ErrorNumber PutInPlace(Replacement& r) {
  if (r.held == platform::NoHandle) {
    if (ErrorNumber failure =
            platform::RenameToFreeName(r.written, r.temporary.c_str(), r.target.c_str())) {
      return failure;
    }
    r.step = ReplacementStep::Placed;
    return 0;
  }
  if (!Names(r.target, r.held)) {
    return platform::SharingViolation;
  }
  ErrorNumber failure = platform::ExchangeNames(r.temporary.c_str(), r.target.c_str());
  if (failure == 0) {
    r.kept = r.temporary;
    r.step = ReplacementStep::Exchanged;
    return 0;
  }
  if (!Is(failure, platform::NotSupported)) {
    return failure;
  }
  failure = LinkAndReplace(r);
  if (!Is(failure, platform::NotSupported)) {
    return failure;
  }
  return SetAsideAndPlace(r);
}

// Puts back only over this run's own files: each name must still lead to
// the file that the step put there.
bool TakeOutOfPlace(Replacement& r) {
  const bool newFileAtTarget = Names(r.target, r.written);
  const bool oldFileKept = r.held == platform::NoHandle || Names(r.kept, r.held);
  bool undone = false;
  switch (r.step) {
  case ReplacementStep::NotDone:
    return true;
  case ReplacementStep::Placed:
    undone = newFileAtTarget &&
             platform::RenameToFreeName(r.written, r.target.c_str(), r.temporary.c_str()) == 0;
    break;
  case ReplacementStep::Exchanged:
    undone = newFileAtTarget && oldFileKept &&
             platform::ExchangeNames(r.temporary.c_str(), r.target.c_str()) == 0;
    break;
  case ReplacementStep::Linked: {
    // The new file loses its last name: nothing is left of it to take back.
    Handle none = platform::NoHandle;
    undone = newFileAtTarget && oldFileKept &&
             platform::ReplaceName(platform::NoHandle, r.kept.c_str(), r.target.c_str(), none) == 0;
    break;
  }
  case ReplacementStep::SetAside:
    undone = newFileAtTarget && oldFileKept &&
             platform::RenameToFreeName(r.written, r.target.c_str(), r.temporary.c_str()) == 0 &&
             platform::RenameToFreeName(r.held, r.kept.c_str(), r.target.c_str()) == 0;
    break;
  }
  r.kept.clear();
  r.step = ReplacementStep::NotDone;
  return undone;
}

// After the point of success: the old file goes, unless its name has come
// to lead to another file meanwhile. Where that cannot be told, the copy
// stays, and the failure says so.
ErrorNumber RemoveOldCopy(Replacement& r) {
  bool ours = true;
  ErrorNumber failure = 0;
  if (r.held != platform::NoHandle) {
    if (!r.kept.empty()) {
      failure = platform::CompareWithName(r.kept.c_str(), r.held, ours);
    }
    platform::CloseFile(r.held);
    r.held = platform::NoHandle;
  }
  if (r.kept.empty() || failure != 0 || !ours) {
    return failure;
  }
  failure = platform::RemoveName(r.kept.c_str());
  if (failure == 0) {
    r.kept.clear();
  }
  return failure;
}

} // namespace

CommitOutcome CommitReplacements(std::span<Replacement* const> replacements, TakeBackList& list) {
  LockedFolders folders(replacements);
  HoldInterruptionsToTheEnd();
  CommitOutcome outcome;
  std::size_t done = 0;
  for (; done < replacements.size(); ++done) {
    if ((outcome.failure = PutInPlace(*replacements[done])) != 0) {
      outcome.failed = done;
      break;
    }
  }
  if (outcome.failure != 0) {
    // A replacement that cannot be taken out of place keeps its new
    // complete file at the target, which nothing may then take back.
    while (done-- > 0) {
      if (!TakeOutOfPlace(*replacements[done])) {
        list.Forget(replacements[done]->written);
      }
    }
    return outcome;
  }
  list.ForgetEvery();
  for (std::size_t k = 0; k < replacements.size(); ++k) {
    ErrorNumber failure = RemoveOldCopy(*replacements[k]);
    if (failure != 0 && outcome.failure == 0) {
      outcome = {failure, k, CommitOutcome::Stage::RemovingOldCopy};
    }
  }
  folders.Flush(outcome);
  return outcome;
}
