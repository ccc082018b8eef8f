/*
 * Writes the line that tells of a failure on standard error and keeps the last failure for later
 * reading. A cause from the platform is first turned into a kind; the name goes through an
 * escaping step, and the line is put together in a fixed buffer and written in one call. Only then
 * is the failure stored in the single record that LastFailure and ForgetLastFailure share, so
 * running out of memory while storing it does not cost the line.
 */
#include "channels/failure_line.h"

#include "channels/program_end.h"
#include "channels/utf8_sequence.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t LineCapacity = 8192;
// Kept free of the name for the prefix, the reason and the line end.
constexpr std::size_t RoomBesideName = 1024;

// The line is put together in a fixed buffer, so that it still appears when
// memory has run out; a name too long for it is cut.
class LineBuffer {
public:
  // Copies what still fits and drops the rest, so length_ never passes the capacity.
  void Append(std::string_view text) {
    std::size_t count = std::min(text.size(), bytes_.size() - length_);
    if (count > 0) {
      std::memcpy(bytes_.data() + length_, text.data(), count);
      length_ += count;
    }
  }
  std::string_view View() const { return {bytes_.data(), length_}; }

private:
  std::array<char, LineCapacity> bytes_{};
  std::size_t length_ = 0;
};

// The backslash is among them because, shown bare, the four characters \x1b in a name would look
// the same as the byte 1b.
bool IsShownAsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

// The C1 controls U+0080 to U+009F, which terminals obey as commands.
bool IsC1Control(std::string_view sequence) {
  // The second byte needs no lower bound: AppendName asks only about well-formed sequences, whose
  // later bytes start at 0x80.
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// The marks and controls of bidirectional text, U+200E, U+200F, U+202A to
// U+202E and U+2066 to U+2069, which make a terminal show the rest of the
// line in another order than its bytes: a name could pose as another.
bool IsBidirectionalControl(std::string_view sequence) {
  if (sequence.size() != 3 || static_cast<unsigned char>(sequence[0]) != 0xE2) {
    return false;
  }
  // E2 80 xx is U+2000 plus xx less 0x80, and E2 81 xx is U+2040 plus the same: E2 80 AE gives
  // U+202E, E2 81 A6 gives U+2066.
  const auto second = static_cast<unsigned char>(sequence[1]);
  const auto third = static_cast<unsigned char>(sequence[2]);
  return (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

template <typename Line> void AppendEscaped(Line& line, unsigned char byte) {
  constexpr std::string_view Digits = "0123456789abcdef";
  if (byte == '\n') {
    line.Append("\\n");
  } else if (byte == '\t') {
    line.Append("\\t");
  } else if (byte == '\\') {
    line.Append("\\\\");
  } else {
    const std::array<char, 4> escape{'\\', 'x', Digits[byte >> 4U], Digits[byte & 0xFU]};
    line.Append({escape.data(), escape.size()});
  }
}

template <typename Line> void AppendName(Line& line, std::string_view name) {
  while (!name.empty()) {
    auto byte = static_cast<unsigned char>(name[0]);
    // A length of 0 means that no well-formed sequence starts here; one byte is then escaped and
    // stepped over, so the loop still moves on. A control of several bytes is escaped byte by
    // byte: U+009B becomes \xc2\x9b.
    std::size_t length = byte < 0x80 ? 1 : WellFormedSequenceAt(name);
    std::string_view sequence = name.substr(0, std::max<std::size_t>(length, 1));
    if (length == 0 || IsC1Control(sequence) || IsBidirectionalControl(sequence)) {
      for (char part : sequence) {
        AppendEscaped(line, static_cast<unsigned char>(part));
      }
    } else if (IsShownAsEscape(byte)) {
      AppendEscaped(line, byte);
    } else {
      line.Append(sequence);
    }
    name.remove_prefix(sequence.size());
  }
}

Fault KindOfCause(platform::FailureKind kind) {
  switch (kind) {
  case platform::FailureKind::NoSuchFile:
    return Fault::NoSuchFile;
  case platform::FailureKind::NotAFolder:
    return Fault::NotAFolder;
  case platform::FailureKind::PermissionDenied:
    return Fault::PermissionDenied;
  case platform::FailureKind::IsAFolder:
    return Fault::IsAFolder;
  case platform::FailureKind::InUse:
    return Fault::InUse;
  case platform::FailureKind::NoSpace:
    return Fault::NoSpace;
  case platform::FailureKind::FileTooLarge:
    return Fault::FileTooLarge;
  case platform::FailureKind::ReadOnlyFileSystem:
    return Fault::ReadOnlyFileSystem;
  case platform::FailureKind::InvalidName:
    return Fault::InvalidName;
  case platform::FailureKind::TooManyFilesOpen:
    return Fault::TooManyFilesOpen;
  case platform::FailureKind::InputOutput:
  case platform::FailureKind::ReaderGone:
    return Fault::InputOutput;
  case platform::FailureKind::StreamClosed:
    return Fault::StreamClosed;
  // What has no words of its own is told by the system's number, which CauseWords and
  // FailureOfCause add for this kind alone.
  default:
    return Fault::SystemError;
  }
}

FailureRecord& Record() {
  static FailureRecord record;
  return record;
}

} // namespace

// The record is kept where memory allows: the line comes first.
void RememberFailure(std::string_view name, const Failure& failure) {
  try {
    Record().name.assign(name);
    Record().failure = failure;
  } catch (const std::bad_alloc&) {
    // The name may already be stored when memory runs out, so both are cleared rather than leaving
    // a new name beside an older failure.
    Record() = {};
  }
}

namespace {

void WriteLine(std::string_view name, std::string_view reason, std::string_view number) {
  LineBuffer line;
  line.Append("morsenotes: ");
  if (!name.empty()) {
    AppendName(line, name.substr(0, LineCapacity - RoomBesideName));
    line.Append(": ");
  }
  // The 64 bytes held back cover the prefix (12), the colon and space (2), the number (at most 16)
  // and the line end (1).
  line.Append(reason.substr(0, RoomBesideName - 64));
  line.Append(number);
  line.Append("\n");
  platform::WriteStandardError(line.View());
}

// The words of a cause, or "system error N" with its number.
class CauseWords {
public:
  explicit CauseWords(platform::FailureCause cause) {
    const Fault kind = KindOfCause(cause.kind);
    if (kind != Fault::SystemError) {
      words_ = WordsOf(kind);
      return;
    }
    // The words of SystemError in the list without their %1, so that no string has to be built;
    // the two must be changed together.
    words_ = "system error ";
    auto [end, error] = std::to_chars(digits_.begin(), digits_.end(), cause.systemNumber);
    // Points into this object's own digits_, so the view lasts no longer than the object and a
    // copy would still point to the first one.
    number_ = {digits_.data(),
               error == std::errc{} ? static_cast<std::size_t>(end - digits_.data()) : 0};
  }
  std::string_view Words() const { return words_; }
  std::string_view Number() const { return number_; }

private:
  std::array<char, 16> digits_{};
  std::string_view words_;
  std::string_view number_;
};

struct TextLine {
  std::string& text;
  void Append(std::string_view bytes) { text.append(bytes); }
};

} // namespace

std::string ShownAsText(std::string_view name) {
  std::string shown;
  TextLine line{shown};
  AppendName(line, name);
  return shown;
}

Failure FailureOfCause(platform::FailureCause cause) {
  Failure failure{KindOfCause(cause.kind)};
  if (failure.kind == Fault::SystemError) {
    failure.AddValue(std::to_string(cause.systemNumber));
  }
  return failure;
}

// A failure of words alone is written without taking memory.
void WriteFailureLine(std::string_view name, const Failure& failure) {
  const bool wordsAlone = failure.values.empty() && failure.frame == Fault::None &&
                          failure.place.kind == FailurePlace::Kind::None;
  // WordsOf gives constant text, whereas Text() builds strings; OutOfMemory alone takes this path.
  if (wordsAlone) {
    WriteLine(name, WordsOf(failure.kind), {});
  } else {
    WriteLine(name, failure.Text(), {});
  }
  RememberFailure(name, failure);
}

void WriteFailureLine(std::string_view name, platform::FailureCause cause) {
  CauseWords words(cause);
  WriteLine(name, words.Words(), words.Number());
  RememberFailure(name, FailureOfCause(cause));
}

void WriteFailureLine(std::string_view name, const Failure& reason, platform::FailureCause cause) {
  Failure line = FailureOfCause(cause);
  line.frame = reason.kind;
  // The values are padded to three so that the reason's own lands at %4. OldCopyKept with "a.old"
  // and a denied permission gives three empty values, then "a.old": "the old copy a.old could not
  // be removed: Permission denied".
  while (std::count(line.values.begin(), line.values.end(), '\0') < 3) {
    line.AddValue({});
  }
  line.AddValue(reason.Value(0));
  WriteFailureLine(name, line);
}

void StopWithFailureLine(std::string_view name, const Failure& failure) {
  WriteFailureLine(name, failure);
  EndProgram(FailureStatus);
}

// Refers to the shared record itself, so the next failure or ForgetLastFailure changes what the
// caller sees.
const FailureRecord& LastFailure() { return Record(); }

void ForgetLastFailure() { Record() = {}; }
