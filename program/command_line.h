#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The program converts the files of the current folder and takes no
// arguments; with any argument it opens no file, so that a mistyped call
// cannot empty the "vystup.rtf" that is there.
std::int32_t RunCommandLine(std::span<const std::string_view> arguments);
