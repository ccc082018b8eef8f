// The zip directory as another inflater would use it: the entries of a
// stored archive, their data, the container's path of the score and the
// score read from them; and a compressed score told by its first bytes.

#include "inputs/musicxml_reader.h"
#include "inputs/zip_reader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Builds small zip archives in memory and checks what the reader finds in them. Little writes a
// number low byte first, so Little(20, 2) gives the bytes 14 00 in hex, and StoredZip joins such
// fields into entry headers, a directory and an end record. Since nothing is compressed, what the
// reader returns can be compared directly with Score and Container.
std::string Little(std::size_t value, std::size_t bytes) {
  std::string out;
  for (std::size_t k = 0; k < bytes; ++k) {
    out += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  return out;
}

struct Stored {
  std::string name;
  std::string data;
};

// A zip archive of stored entries, as an archiver writes one.
std::string StoredZip(const std::vector<Stored>& entries) {
  std::string zip;
  std::string directory;
  for (const Stored& entry : entries) {
    const std::size_t crc =
        crc32_z(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size());
    // These 26 bytes are the same in an entry's local header and in its directory record. Method 0
    // means stored, so the compressed and the plain size are equal.
    const std::string fields = Little(20, 2) + Little(0, 2) + Little(0, 2) + Little(0, 4) +
                               Little(crc, 4) + Little(entry.data.size(), 4) +
                               Little(entry.data.size(), 4) + Little(entry.name.size(), 2) +
                               Little(0, 2);
    // The offset is zip.size() before this entry is appended, which is where its own local header
    // will begin; appending to zip first would make it point past the entry.
    directory += "PK\x01\x02" + Little(20, 2) + fields + Little(0, 2) + Little(0, 2) +
                 Little(0, 2) + Little(0, 4) + Little(zip.size(), 4) + entry.name;
    zip += "PK\x03\x04" + fields + entry.name + entry.data;
  }
  // The directory follows the last entry's data, so zip.size() is also the offset where it starts.
  return zip + directory + "PK\x05\x06" + Little(0, 4) + Little(entries.size(), 2) +
         Little(entries.size(), 2) + Little(directory.size(), 4) + Little(zip.size(), 4) +
         Little(0, 2);
}

const std::string Score =
    "<score-partwise><part id=\"P1\"><measure><attributes><divisions>2</divisions></attributes>"
    "<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration></note>"
    "</measure></part></score-partwise>";

const std::string Container = "<?xml version=\"1.0\"?>\n<container>\n<rootfiles>\n"
                              "<rootfile full-path=\"scores/s.musicxml\" "
                              "media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
                              "</rootfiles>\n</container>\n";

TEST(ZipReader, GivesTheEntriesForAnotherInflater) {
  const std::string zip = StoredZip({{"mimetype", "application/vnd.recordare.musicxml"},
                                     {"META-INF/container.xml", Container},
                                     {"scores/s.musicxml", Score}});
  const std::vector<ZipEntry> entries = ZipEntries(zip);
  // Stops the test on a wrong count, since the lines below index three entries.
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].offset, 0U);
  EXPECT_EQ(entries[1].name, "META-INF/container.xml");
  // The offset is that of the local header, not of the data: the first entry takes 30 fixed bytes,
  // 8 of name and 34 of data, so the second starts at 72.
  EXPECT_EQ(entries[1].offset, 30U + 8 + 34);
  EXPECT_EQ(entries[2].name, "scores/s.musicxml");
  for (const ZipEntry& entry : entries) {
    EXPECT_EQ(entry.method, 0U) << entry.name;
    EXPECT_EQ(entry.compressedSize, entry.size) << entry.name;
  }
  EXPECT_EQ(EntryData(zip, entries[1]), Container);
  EXPECT_EQ(ScorePathOfContainer(EntryData(zip, entries[1])), "scores/s.musicxml");
  EXPECT_EQ(EntryData(zip, entries[2]), Score);
  EXPECT_EQ(entries[2].size, Score.size());
  // Goes from the whole archive to the score in one call, and must agree with the steps taken
  // singly above.
  EXPECT_EQ(InflateScoreOfMxl(zip), Score);
  EXPECT_EQ(ReadMusicXml(EntryData(zip, entries[2])).notes.size(), 1U);
}

TEST(ZipReader, TellsACompressedScoreByItsFirstEntry) {
  const std::string containerFirst =
      StoredZip({{"META-INF/container.xml", Container}, {"scores/s.musicxml", Score}});
  // The container's name ends at byte 52, 30 of fixed header and 22 of name, so 51 bytes lack its
  // last letter. "mimetypes" shows that the whole name has to match, not just its first eight
  // letters.
  const struct {
    const char* what;
    std::string beginning;
    bool mxl;
  } cases[] = {
      {"mimetype first", StoredZip({{"mimetype", "x"}, {"s.xml", Score}}), true},
      {"the container first", containerFirst, true},
      {"the 52 bytes that hold the container's name", containerFirst.substr(0, 52), true},
      {"a byte short of them", containerFirst.substr(0, 51), false},
      {"another entry first", StoredZip({{"s.xml", Score}, {"mimetype", "x"}}), false},
      {"a name that starts as mimetype", StoredZip({{"mimetypes", "x"}}), false},
      {"the signature alone", "PK\x03\x04", false},
      {"a score", Score, false},
      {"nothing", "", false},
  };
  for (const auto& told : cases) {
    EXPECT_EQ(IsMxl(told.beginning), told.mxl) << told.what;
  }
}

} // namespace
