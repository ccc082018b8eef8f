/*
 * Hands the arguments to RunCommandLine, whose result becomes the exit status.
 */
#include "program/command_line.h"

int main(int argc, char** argv) { return RunCommandLine(argc, argv); }
