#include "program/run_program.h"

int main() { return RunProgram(); }
