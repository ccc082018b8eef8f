#pragma once

// The score in a compressed MusicXML file (.mxl): a zip archive whose
// META-INF/container.xml names the entry of the score. The archive's
// directory is read in every build; the entries are inflated with zlib
// where the build has it (MORSENOTES_HAVE_ZLIB), and otherwise by whoever
// calls, from ZipEntries and EntryData. Only entries stored or deflated,
// unencrypted, of an archive that is no zip64 one, are read.

#include "inputs/timed_melody.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipEntry {
  std::string name;
  // 0 for stored, 8 for deflated.
  std::uint16_t method;
  // Where its local header starts.
  std::uint64_t offset;
  std::uint64_t compressedSize;
  std::uint64_t size;
  std::uint32_t crc32;
};

// The entries of the archive's central directory, each within the file.
std::vector<ZipEntry> ZipEntries(std::string_view zip);
// The entry's bytes as the archive holds them, compressed or not.
std::string_view EntryData(std::string_view zip, const ZipEntry& entry);
// The path of the score's entry: the full-path of the container's first
// <rootfile> that has one.
std::string ScorePathOfContainer(std::string_view containerXml);

// The score's bytes; an entry that inflates past `mostBytes` is refused.
std::string InflateScoreOfMxl(std::string_view zipBytes,
                              std::size_t mostBytes = MostMelodyFileBytes);

// A zip archive whose first entry is "mimetype" or "META-INF/container.xml",
// told from the file's first bytes: 52 of them hold the longer name.
bool IsMxl(std::string_view beginning);
