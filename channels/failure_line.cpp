#include "channels/failure_line.h"

#include "channels/program_end.h"
#include "channels/utf8_sequence.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr std::size_t LineCapacity = 8192;
// Kept free of the name for the prefix, the reason and the line end.
constexpr std::size_t RoomBesideName = 1024;

// The line is put together in a fixed buffer, so that it still appears when
// memory has run out; a name too long for it is cut.
class LineBuffer {
public:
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

bool IsShownAsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

// The C1 controls U+0080 to U+009F, which terminals obey as commands.
bool IsC1Control(std::string_view sequence) {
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

struct KindWords {
  platform::FailureKind kind;
  std::string_view words;
};

constexpr std::array<KindWords, 13> WordsOfKinds{{
    {platform::FailureKind::NoSuchFile, "No such file or folder"},
    {platform::FailureKind::NotAFolder, "Not a folder"},
    {platform::FailureKind::PermissionDenied, "Permission denied"},
    {platform::FailureKind::IsAFolder, "Is a folder"},
    {platform::FailureKind::InUse, "is in use by another program"},
    {platform::FailureKind::NoSpace, "No space left on the device"},
    {platform::FailureKind::FileTooLarge, "File too large"},
    {platform::FailureKind::ReadOnlyFileSystem, "Read-only file system"},
    {platform::FailureKind::InvalidName, "Invalid file name"},
    {platform::FailureKind::TooManyFilesOpen, "Too many open files"},
    {platform::FailureKind::InputOutput, "Input/output error"},
    {platform::FailureKind::ReaderGone, "Input/output error"},
    {platform::FailureKind::StreamClosed, "is closed"},
}};

void WriteLine(std::string_view name, std::string_view reason, std::string_view number) {
  LineBuffer line;
  line.Append("morsenotes: ");
  if (!name.empty()) {
    AppendName(line, name.substr(0, LineCapacity - RoomBesideName));
    line.Append(": ");
  }
  line.Append(reason.substr(0, RoomBesideName - 64));
  line.Append(number);
  line.Append("\n");
  platform::WriteStandardError(line.View());
}

// The words of a cause, or "system error N" with its number.
class CauseWords {
public:
  explicit CauseWords(platform::FailureCause cause) {
    for (const KindWords& entry : WordsOfKinds) {
      if (entry.kind == cause.kind) {
        words_ = entry.words;
        return;
      }
    }
    words_ = "system error ";
    auto [end, error] = std::to_chars(digits_.begin(), digits_.end(), cause.systemNumber);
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

void WriteFailureLine(std::string_view name, std::string_view reason) {
  WriteLine(name, reason, {});
}

void WriteFailureLine(std::string_view name, platform::FailureCause cause) {
  CauseWords words(cause);
  WriteLine(name, words.Words(), words.Number());
}

void WriteFailureLine(std::string_view name, std::string_view reason,
                      platform::FailureCause cause) {
  CauseWords words(cause);
  std::string text(reason);
  text.append(": ").append(words.Words()).append(words.Number());
  WriteLine(name, text, {});
}

void StopWithFailureLine(std::string_view name, std::string_view reason) {
  WriteFailureLine(name, reason);
  EndProgram(FailureStatus);
}
