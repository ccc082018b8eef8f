#include "channels/held_file.h"

namespace {

using platform::ErrorNumber;
using platform::Handle;

bool Is(ErrorNumber failure, ErrorNumber number) {
  return platform::ShownNumber(failure) == number;
}

bool Holds(const TakeBackList* list, Handle handle) {
  return list != nullptr && list->Holds(handle);
}

ErrorNumber DiscardAfterFailure(Handle handle, TakeBackList* list, ErrorNumber failure) {
  DiscardFile(handle, list);
  return failure;
}

// Called with the interruptions held, right after the file was made: a
// file that cannot be remembered goes again at once.
ErrorNumber RememberMadeFile(Handle handle, const char* name, TakeBackList* list) {
  if (list == nullptr || list->Remember(handle, name)) {
    return 0;
  }
  platform::TakeBackFile(handle, name);
  platform::CloseFile(handle);
  return platform::TooManyOpenFiles;
}

// A new file is made only where the name is free: a link that leads
// nowhere would make the run create a file outside its folder.
ErrorNumber OpenOrCreate(const char* name, TakeBackList* list, Handle& handle) {
  ErrorNumber failure = platform::OpenExistingForWriting(name, handle);
  if (!Is(failure, platform::FileNotFound)) {
    return failure;
  }
  {
    InterruptionsHeld held;
    failure = platform::CreateNewFile(name, handle);
    if (failure == 0) {
      return RememberMadeFile(handle, name, list);
    }
  }
  if (!Is(failure, platform::FileExists)) {
    return failure;
  }
  // The name is taken but leads nowhere, unless another run made the file
  // just now.
  failure = platform::OpenExistingForWriting(name, handle);
  return Is(failure, platform::FileNotFound) ? platform::AccessDenied : failure;
}

} // namespace

ErrorNumber HoldFileForWriting(const char* name, TakeBackList* list, Handle& handle) {
  if (ErrorNumber failure = OpenOrCreate(name, list, handle)) {
    return failure;
  }
  if (platform::KindOf(handle) != platform::TargetKind::Disk) {
    return 0;
  }
  if (ErrorNumber refused = platform::LockForWriting(handle)) {
    return DiscardAfterFailure(handle, list, refused);
  }
  // Another run removed the file between this open and this lock: the name
  // now belongs to a new file, and this one is as good as still held.
  if (!platform::HasName(handle)) {
    return DiscardAfterFailure(handle, list, platform::SharingViolation);
  }
  return 0;
}

ErrorNumber EmptyHeldFile(Handle handle, const char* name, TakeBackList* list) {
  if (platform::KindOf(handle) != platform::TargetKind::Disk) {
    return 0;
  }
  InterruptionsHeld held;
  const bool rememberedBefore = Holds(list, handle);
  if (list != nullptr && !rememberedBefore && !list->Remember(handle, name)) {
    return platform::TooManyOpenFiles;
  }
  if (ErrorNumber failure = platform::EmptyFile(handle)) {
    if (list != nullptr && !rememberedBefore) {
      list->Forget(handle);
    }
    return failure;
  }
  return 0;
}

ErrorNumber CreateHeldFile(const char* name, Handle model, TakeBackList* list, Handle& handle) {
  {
    InterruptionsHeld held;
    if (ErrorNumber failure = platform::CreateNewFile(name, handle)) {
      return failure;
    }
    if (ErrorNumber failure = RememberMadeFile(handle, name, list)) {
      return failure;
    }
  }
  if (ErrorNumber refused = platform::LockForWriting(handle)) {
    return DiscardAfterFailure(handle, list, refused);
  }
  if (model != platform::NoHandle) {
    if (ErrorNumber failure = platform::TakePermissionsOf(model, handle)) {
      return DiscardAfterFailure(handle, list, failure);
    }
  }
  return 0;
}

namespace {

// Closes `handle` once a second handle of the file is had, which holds the
// same lock and takes its place in the list and in `handle`, whether the
// close fails or not. Where no second handle can be had, the file is not
// closed at all: it stays open and remembered, for the run's release.
ErrorNumber CloseBehindSecondHandle(Handle& handle, TakeBackList& list) {
  Handle second = platform::NoHandle;
  if (ErrorNumber failure = platform::DuplicateHandle(handle, second)) {
    return failure;
  }
  ErrorNumber failure = platform::CloseFile(handle);
  list.Replace(handle, second);
  handle = second;
  return failure;
}

} // namespace

ErrorNumber CloseHeldFile(Handle& handle, TakeBackList* list) {
  if (!Holds(list, handle)) {
    return platform::CloseFile(handle);
  }
  InterruptionsHeld held;
  ErrorNumber failure = CloseBehindSecondHandle(handle, *list);
  if (failure == 0) {
    list->Forget(handle);
    platform::CloseFile(handle);
  }
  return failure;
}

ErrorNumber CloseKeepingHold(Handle& handle, TakeBackList* list) {
  if (!Holds(list, handle)) {
    return platform::CloseFile(handle);
  }
  InterruptionsHeld held;
  return CloseBehindSecondHandle(handle, *list);
}

void DiscardFile(Handle handle, TakeBackList* list) {
  InterruptionsHeld held;
  if (list != nullptr) {
    list->TakeBack(handle);
  }
  platform::CloseFile(handle);
}
