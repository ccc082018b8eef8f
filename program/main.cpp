/*
 * Returns what RunCommandLine gives for the arguments as exit status.
 */
#include "program/command_line.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return RunCommandLine(arguments);
}
