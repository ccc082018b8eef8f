#pragma once

// The command line read with getopt_long, GNU style: short and long forms,
// "--name=value" and "--name value", "--" ending the options, the last of
// an option given twice counting.

#include "channels/failure_kinds.h"
#include "outputs/run_request.h"

#include <string>

struct ParsedArguments {
  enum class Outcome { Run, Help, Version, Wrong };
  Outcome outcome = Outcome::Run;
  // Run: what to do; no option at all, or "--" alone, is the dialogue.
  RunRequest request;
  // Wrong: what is wrong, in a few words.
  Failure problem;
};

// `argv` may be reordered, as getopt_long does.
ParsedArguments ParseArguments(int argc, char** argv);
