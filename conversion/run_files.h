#pragma once

// The files of a run with a direction: the input, the document and every
// further output that the request names. All outputs are one unit: none is
// emptied before every one is held and checked, and an unfinished run takes
// back every one that it has emptied or created.

#include "channels/text_channel.h"

#include <string_view>

extern TextChannel KeyFile;
extern TextChannel MidiFile;
extern TextChannel MusicXmlFile;
extern TextChannel SvgFile;
extern TextChannel PdfFile;

// Opens the input, then holds every output; refuses with the sharing
// violation an output that is the same file as the input or as another
// output, and a melody output that is not a regular file; only then
// empties every output. A failure on the way leaves every file as it was.
void OpenRunFiles();
// Writes out every output, then closes the input and every output.
void CloseRunFiles();
// Releases every file at the end of the run; what is unfinished is taken
// back.
void ReleaseRunFiles();
// The name under which a failure line shows the file of `channel`: the name
// given, "standard input" or "standard output" for "-", or nothing for a
// channel that is none of the run's files.
std::string_view ShownNameOf(const TextChannel* channel);
