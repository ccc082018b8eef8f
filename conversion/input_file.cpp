#include "conversion/input_file.h"

TextChannel InputFile;
