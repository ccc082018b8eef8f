#pragma once

// The web side of the platform layer keeps the files of a run in memory:
// the page gives the input's bytes before a run and takes each output's
// bytes after it. A file that the run takes back is gone.

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// Puts a file, replacing one of that name.
void SetFile(std::string_view name, std::string_view bytes);
// The bytes of a file, if it is there.
const std::string* FileNamed(std::string_view name);
// Removes every file, and what standard output and standard error hold.
void ForgetFiles();
// What the run wrote on standard error: its failure line.
const std::string& StandardErrorText();

} // namespace platform::web
