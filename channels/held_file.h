#pragma once

// The files that a run writes, held against other runs and taken back when
// the run does not end well. A file is taken back only if the run's list
// remembers it (see channels/take_back.h): `list` may be null, for a file
// that nothing takes back.

#include "channels/take_back.h"
#include "platform/platform.h"

// Opens `name` for writing and holds it, without changing it: an existing
// file as it is, or a new one where the name is free, remembered from the
// moment it exists. A file that another run holds, or that was removed
// between its opening and its holding, is a sharing violation. A device, a
// pipe or a socket is opened and not held: they are shared by nature.
platform::ErrorNumber HoldFileForWriting(const char* name, TakeBackList* list,
                                         platform::Handle& handle);
// Empties a held regular file, remembered from the moment it loses its bytes;
// anything else is left as it is.
platform::ErrorNumber EmptyHeldFile(platform::Handle handle, const char* name, TakeBackList* list);
// Makes a new file `name`, held, with the permissions of `model` where it
// is a file, remembered from the moment it exists: FileExists where the
// name is taken.
platform::ErrorNumber CreateHeldFile(const char* name, platform::Handle model, TakeBackList* list,
                                     platform::Handle& handle);

// Closes a file. One that the list remembers leaves it only once its close
// has succeeded: a failed close still frees the handle, so a second one,
// which holds the same lock, takes its place in the list and in `handle`.
platform::ErrorNumber CloseHeldFile(platform::Handle& handle, TakeBackList* list);
// Closes a file but keeps it held and remembered until the run's point of
// success: `handle` is then a second handle of it, whether the close failed
// or not.
platform::ErrorNumber CloseKeepingHold(platform::Handle& handle, TakeBackList* list);
// Closes a file, taking it back first if the list remembers it.
void DiscardFile(platform::Handle handle, TakeBackList* list);
