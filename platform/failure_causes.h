#pragma once

// The tables from a system's codes to the causes of platform.h, and their
// one look-up; for the platform's own sources.

#include "platform/platform.h"

#include <cstdint>
#include <span>

namespace platform {

struct CodeCause {
  std::int32_t code;
  FailureKind kind;
};

// The cause of `code` by `table`, Other where the table has no entry.
FailureCause CauseByTable(std::span<const CodeCause> table, std::int32_t code);

} // namespace platform
