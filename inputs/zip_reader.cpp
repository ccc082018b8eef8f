/*
 * Finds the score in a zip archive and returns its bytes once their size and checksum agree with
 * the directory. ZipEntries works from the archive's end back to the central directory and lists
 * the entries, and EntryData uses an entry's local header only to find where its data begin.
 * InflateScoreOfMxl goes through this twice: the container entry is unpacked first,
 * ScorePathOfContainer takes the score's path from it, and that path picks the second entry.
 * Without zlib the directory can still be read, but InflateScoreOfMxl refuses.
 */
#include "inputs/zip_reader.h"

#include "inputs/xml_reader.h"

#include <algorithm>

#ifdef MORSENOTES_HAVE_ZLIB
#include <climits>
#include <new>
#define ZLIB_CONST
#include <zlib.h>
#endif

namespace {

constexpr std::string_view LocalHeader = "PK\x03\x04";
constexpr std::string_view DirectoryHeader = "PK\x01\x02";
constexpr std::string_view DirectoryEnd = "PK\x05\x06";
constexpr std::string_view Zip64Locator = "PK\x06\x07";
// The sizes here are those of the records' fixed parts; names, extra fields and comments of
// varying length come after them.
constexpr std::size_t LocalHeaderBytes = 30;
constexpr std::size_t DirectoryHeaderBytes = 46;
constexpr std::size_t DirectoryEndBytes = 22;
constexpr std::size_t Zip64LocatorBytes = 20;
// The comment's length is a field of 16 bits, which bounds how far back the directory's end can
// lie.
constexpr std::size_t MostCommentBytes = 0xFFFF;

constexpr std::string_view ContainerName = "META-INF/container.xml";

[[noreturn]] void Refuse(Fault kind) { throw MelodyFileRefused(Failure{kind}); }

// The caller has checked that the bytes are there.
std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  // The lowest byte comes first in the file, so the loop runs from the last one: 34 12 gives 0x12
  // and then 0x1234.
  for (std::size_t k = count; k-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  }
  return value;
}

std::uint32_t Read16(std::string_view bytes, std::size_t at) { return Little(bytes, at, 2); }
std::uint32_t Read32(std::string_view bytes, std::size_t at) { return Little(bytes, at, 4); }

// The end of the central directory: the last 22 bytes but for a comment,
// whose length it gives.
std::size_t DirectoryEndOf(std::string_view zip) {
  if (zip.size() < DirectoryEndBytes) {
    Refuse(Fault::ZipNone);
  }
  const std::size_t last = zip.size() - DirectoryEndBytes;
  const std::size_t first = last > MostCommentBytes ? last - MostCommentBytes : 0;
  // Runs from `last` down to `first`, both included; comparing before the decrement keeps the
  // unsigned index from wrapping when `first` is 0.
  for (std::size_t at = last + 1; at-- > first;) {
    // The signature may also turn up inside a comment, so the comment length must lead exactly to
    // the file's end.
    if (zip.substr(at, 4) == DirectoryEnd &&
        at + DirectoryEndBytes + Read16(zip, at + 20) == zip.size()) {
      return at;
    }
  }
  Refuse(Fault::ZipNone);
}

} // namespace

std::vector<ZipEntry> ZipEntries(std::string_view zip) {
  const std::size_t end = DirectoryEndOf(zip);
  const std::uint32_t entries = Read16(zip, end + 10);
  const std::uint32_t directorySize = Read32(zip, end + 12);
  const std::uint32_t directoryOffset = Read32(zip, end + 16);
  // A 64-bit archive shows itself by a locator right before the end record or by fields filled
  // with ones. This comes before the other tests, since those fields are then no real counts or
  // offsets.
  if ((end >= Zip64LocatorBytes && zip.substr(end - Zip64LocatorBytes, 4) == Zip64Locator) ||
      entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    Refuse(Fault::Zip64);
  }
  // The disk numbers must be 0 and the entries on this disk all there are: the archive is in one
  // piece.
  if (Read16(zip, end + 4) != 0 || Read16(zip, end + 6) != 0 || Read16(zip, end + 8) != entries) {
    Refuse(Fault::ZipSplit);
  }
  // Added in 64 bits, because two 32-bit fields could wrap round to a small sum and pass.
  if (std::uint64_t{directoryOffset} + directorySize > end) {
    Refuse(Fault::ZipDirectoryOut);
  }
  const std::string_view directory = zip.substr(directoryOffset, directorySize);
  std::vector<ZipEntry> found;
  std::size_t at = 0;
  for (std::uint32_t k = 0; k < entries; ++k) {
    // The subtraction cannot wrap: `at` advances only by a headerBytes that was found to fit in
    // what was left.
    if (directory.size() - at < DirectoryHeaderBytes ||
        directory.substr(at, 4) != DirectoryHeader) {
      Refuse(Fault::ZipBrokenDirectory);
    }
    const std::uint32_t flags = Read16(directory, at + 8);
    // The values follow the order of ZipEntry's fields. The name stays empty until the header's
    // full length has been checked.
    ZipEntry entry{{},
                   static_cast<std::uint16_t>(Read16(directory, at + 10)),
                   Read32(directory, at + 42),
                   Read32(directory, at + 20),
                   Read32(directory, at + 24),
                   Read32(directory, at + 16)};
    const std::size_t nameBytes = Read16(directory, at + 28);
    const std::size_t headerBytes =
        DirectoryHeaderBytes + nameBytes + Read16(directory, at + 30) + Read16(directory, at + 32);
    if (directory.size() - at < headerBytes) {
      Refuse(Fault::ZipBrokenDirectory);
    }
    if (entry.offset == 0xFFFFFFFF || entry.compressedSize == 0xFFFFFFFF ||
        entry.size == 0xFFFFFFFF) {
      Refuse(Fault::Zip64);
    }
    if ((flags & 1) != 0) {
      Refuse(Fault::ZipEncrypted);
    }
    if (entry.offset + LocalHeaderBytes + entry.compressedSize > zip.size()) {
      Refuse(Fault::ZipEntryOut);
    }
    entry.name = directory.substr(at + DirectoryHeaderBytes, nameBytes);
    found.push_back(std::move(entry));
    at += headerBytes;
  }
  return found;
}

// Gives a view into the archive, still compressed if the entry is.
std::string_view EntryData(std::string_view zip, const ZipEntry& entry) {
  if (entry.offset > zip.size() || zip.size() - entry.offset < LocalHeaderBytes) {
    Refuse(Fault::ZipEntryOut);
  }
  const auto header = static_cast<std::size_t>(entry.offset);
  if (zip.substr(header, 4) != LocalHeader) {
    Refuse(Fault::ZipBrokenEntry);
  }
  // The local header has its own lengths of name and extra field, so these are read here and not
  // taken from the directory. With a header at 0, a name of 22 bytes and no extra field, the data
  // begin at 52.
  const std::uint64_t data = std::uint64_t{header} + LocalHeaderBytes + Read16(zip, header + 26) +
                             Read16(zip, header + 28);
  if (data > zip.size() || zip.size() - data < entry.compressedSize) {
    Refuse(Fault::ZipEntryOut);
  }
  return zip.substr(static_cast<std::size_t>(data), static_cast<std::size_t>(entry.compressedSize));
}

std::string ScorePathOfContainer(std::string_view containerXml) {
  XmlReader xml(containerXml, XmlDocument::Container);
  for (XmlToken token = xml.Next(); token != XmlToken::Finish; token = xml.Next()) {
    if (token == XmlToken::Start && xml.Name() == "rootfile") {
      const std::optional<std::string_view> path = xml.Attribute("full-path");
      // The first rootfile with a path that is not empty wins, and what follows it is not read.
      // The path is copied because the attribute's view ends with the reader.
      if (path && !path->empty()) {
        return std::string(*path);
      }
    }
  }
  throw MelodyFileRefused(Failure{Fault::ContainerNamesNoScore});
}

// Needs only the file's first bytes: the name of the first entry decides, and 30 + 22 bytes are
// enough for the longer of the two. A beginning cut off within the name does not match.
bool IsMxl(std::string_view beginning) {
  if (beginning.size() < LocalHeaderBytes || !beginning.starts_with(LocalHeader)) {
    return false;
  }
  const std::string_view name = beginning.substr(LocalHeaderBytes, Read16(beginning, 26));
  return name == "mimetype" || name == ContainerName;
}

#ifdef MORSENOTES_HAVE_ZLIB

namespace {

// The limit is given in MiB when it is a whole number of them, 10485760 as 10, and in bytes
// otherwise.
[[noreturn]] void RefuseLarger(std::size_t mostBytes) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  throw MelodyFileRefused(mostBytes % MiB == 0
                              ? Failure{Fault::InflatedTooLarge, {std::to_string(mostBytes / MiB)}}
                              : Failure{Fault::InflatedTooLargeBytes, {std::to_string(mostBytes)}});
}

std::string Inflated(std::string_view data, std::size_t expected, std::size_t mostBytes) {
  z_stream stream{};
  // Negative window bits tell zlib to expect bare deflate data without its own header and
  // checksum, which is how zip stores them.
  if (inflateInit2(&stream, -15) != Z_OK) {
    throw std::bad_alloc();
  }
  // Frees zlib's state on every way out, the exceptions below included.
  struct Ending {
    z_stream& stream;
    ~Ending() { inflateEnd(&stream); }
  } ending{stream};
  // One byte past the limit tells an entry that goes past it.
  const std::size_t limit = mostBytes + 1;
  // The declared size is only a first guess that saves regrowing; the buffer starts at 64 KiB or
  // more but never above the limit. For 100,000 expected bytes and a large limit it has 100,001.
  std::string out(std::min(std::max(expected + 1, std::size_t{1} << 16), limit), '\0');
  std::size_t produced = 0;
  std::size_t consumed = 0;
  while (true) {
    // zlib counts its input and output in uInt, so longer data are handed over in pieces.
    if (stream.avail_in == 0 && consumed < data.size()) {
      const std::size_t piece = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
      stream.next_in = reinterpret_cast<const Bytef*>(data.data() + consumed);
      stream.avail_in = static_cast<uInt>(piece);
      consumed += piece;
    }
    // Doubling always makes room here: a buffer already full at the limit would hold more than
    // mostBytes and have been refused in the round before.
    if (produced == out.size()) {
      out.resize(std::min(out.size() * 2, limit));
    }
    const auto room = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = room;
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    // Tested before the status, so output past the limit is refused even when the stream ends in
    // the same step.
    if (produced > mostBytes) {
      RefuseLarger(mostBytes);
    }
    if (status == Z_STREAM_END) {
      out.resize(produced);
      return out;
    }
    if (status == Z_MEM_ERROR) {
      throw std::bad_alloc();
    }
    // Data that stop short end here too: with no input left, inflate makes no progress and reports
    // Z_BUF_ERROR.
    if (status != Z_OK) {
      Refuse(Fault::ZipDamaged);
    }
  }
}

std::string EntryBytes(std::string_view zip, const ZipEntry& entry, std::size_t mostBytes) {
  // Refuses by the declared size before any unpacking. That size may be untrue, so Inflated holds
  // to the limit on its own.
  if (entry.size > mostBytes) {
    RefuseLarger(mostBytes);
  }
  const std::string_view data = EntryData(zip, entry);
  std::string bytes;
  if (entry.method == 0) {
    bytes = data;
  } else if (entry.method == 8) {
    bytes = Inflated(data, static_cast<std::size_t>(entry.size), mostBytes);
  } else {
    throw MelodyFileRefused(Failure{Fault::ZipMethod, {std::to_string(entry.method)}});
  }
  // Both tests apply to stored entries as well. The inner crc32_z call with a null pointer gives
  // the checksum's starting value.
  if (bytes.size() != entry.size ||
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) !=
          entry.crc32) {
    Refuse(Fault::ZipDamaged);
  }
  return bytes;
}

// Returns a reference into `entries`, which must outlive its use; of several entries with the same
// name the first is taken.
const ZipEntry& EntryNamed(const std::vector<ZipEntry>& entries, std::string_view name,
                           Fault missing) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [name](const ZipEntry& entry) { return entry.name == name; });
  if (found == entries.end()) {
    Refuse(missing);
  }
  return *found;
}

} // namespace

// The limit holds for the container and the score separately, not for their sum.
std::string InflateScoreOfMxl(std::string_view zipBytes, std::size_t mostBytes) {
  const std::vector<ZipEntry> entries = ZipEntries(zipBytes);
  const std::string container =
      EntryBytes(zipBytes, EntryNamed(entries, ContainerName, Fault::ZipNoContainer), mostBytes);
  return EntryBytes(zipBytes,
                    EntryNamed(entries, ScorePathOfContainer(container), Fault::ZipNoScoreEntry),
                    mostBytes);
}

#else

std::string InflateScoreOfMxl(std::string_view, std::size_t) {
  throw MelodyFileRefused(Failure{Fault::MxlUnread});
}

#endif
