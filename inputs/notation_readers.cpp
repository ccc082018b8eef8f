#include "inputs/notation_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// A reader that makes the slash notation byte by byte: what it has made
// waits until it is read.
class Translator : public InputReader {
public:
  explicit Translator(RawInput raw) : raw_(std::move(raw)) {}

  platform::ErrorNumber Read(char* buffer, std::uint32_t capacity, std::uint32_t& delivered) final {
    while (made_.size() - given_ < capacity && !finished_) {
      std::uint32_t read = 0;
      platform::ErrorNumber failure =
          raw_.Read(raw_bytes_.data(), static_cast<std::uint32_t>(raw_bytes_.size()), read);
      // A pipe whose writer has gone ends the data, as it does for a file.
      if (failure != 0 && failure != platform::BrokenPipe) {
        if (made_.size() == given_) {
          delivered = 0;
          return failure;
        }
        break;
      }
      // A byte 26 ends the data, as it does in the channel.
      const auto* end = std::find(raw_bytes_.data(), raw_bytes_.data() + read, EndOfDataByte);
      for (const char* byte = raw_bytes_.data(); byte != end; ++byte) {
        TakeWithSigns(static_cast<unsigned char>(*byte));
      }
      if (read == 0 || end != raw_bytes_.data() + read) {
        TakeHeldBytes();
        Finish();
        finished_ = true;
      }
    }
    delivered = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, made_.size() - given_));
    std::memcpy(buffer, made_.data() + given_, delivered);
    given_ += delivered;
    if (given_ == made_.size()) {
      made_.clear();
      given_ = 0;
    }
    return 0;
  }

protected:
  // A byte of the notation, the dots and dashes of copied text already "."
  // and "-".
  virtual void Take(char byte) = 0;
  virtual void Finish() = 0;
  void Make(char byte) { made_.push_back(byte); }
  void MakeSlashes(unsigned count) { made_.append(count, '/'); }

private:
  // The dots and dashes that copied text brings: "_", and the UTF-8 of
  // U+00B7, U+2022 and U+2219 for a dot, U+2212, U+2013 and U+2014 for a
  // dash. The bytes of any other character go on as they are, and the
  // decoder takes each for a sign of no code.
  void TakeWithSigns(unsigned char byte) {
    if (held_.empty()) {
      if (byte == '_') {
        Take('-');
      } else if (byte == 0xC2 || byte == 0xE2) {
        held_.push_back(static_cast<char>(byte));
      } else {
        Take(static_cast<char>(byte));
      }
      return;
    }
    if ((byte & 0xC0U) != 0x80U) {
      TakeHeldBytes();
      TakeWithSigns(byte);
      return;
    }
    held_.push_back(static_cast<char>(byte));
    if (held_.size() < (held_.front() == '\xC2' ? 2U : 3U)) {
      return;
    }
    if (held_ == "\xC2\xB7" || held_ == "\xE2\x80\xA2" || held_ == "\xE2\x88\x99") {
      held_.clear();
      Take('.');
    } else if (held_ == "\xE2\x88\x92" || held_ == "\xE2\x80\x93" || held_ == "\xE2\x80\x94") {
      held_.clear();
      Take('-');
    } else {
      TakeHeldBytes();
    }
  }

  void TakeHeldBytes() {
    for (char held : held_) {
      Take(held);
    }
    held_.clear();
  }

  RawInput raw_;
  std::string held_;
  std::array<char, ChannelBufferSize> raw_bytes_{};
  std::string made_;
  std::size_t given_ = 0;
  bool finished_ = false;
};

class SlashesReader final : public Translator {
public:
  using Translator::Translator;

private:
  void Take(char byte) override { Make(byte); }
  void Finish() override {}
};

class SpacesReader final : public Translator {
public:
  using Translator::Translator;

private:
  void Take(char byte) override {
    switch (byte) {
    case ' ':
    case '\r':
      EndLetter();
      wordGap_ = wordGap_ || (byte == ' ' && ++blanks_ >= 2);
      break;
    case '\t':
      EndLetter();
      wordGap_ = true;
      break;
    case '\n':
      EndLetter();
      wordGap_ = true;
      Make('\n');
      break;
    case '/':
    case '|':
      EndLetter();
      ++separators_;
      break;
    default:
      if (!inLetter_) {
        StartLetter();
      }
      Make(byte);
      break;
    }
  }

  // A letter's own "/" follows it at once; the gap before the next letter
  // is one word's end and a sentence mark for every further separator,
  // and none at the start of the text.
  void StartLetter() {
    if (anyLetter_) {
      MakeSlashes(separators_ > 0 ? separators_ : wordGap_ ? 1U : 0U);
    }
    anyLetter_ = true;
    inLetter_ = true;
  }

  void EndLetter() {
    if (inLetter_) {
      Make('/');
      inLetter_ = false;
      separators_ = 0;
      blanks_ = 0;
      wordGap_ = false;
    }
  }

  // Separators after the last letter end its word and mark sentences;
  // without a letter they are a gap at the start.
  void Finish() override {
    EndLetter();
    if (anyLetter_) {
      MakeSlashes(separators_);
    }
  }

  bool anyLetter_ = false;
  bool inLetter_ = false;
  unsigned separators_ = 0;
  unsigned blanks_ = 0;
  bool wordGap_ = false;
};

class LinesReader final : public Translator {
public:
  using Translator::Translator;

private:
  void Take(char byte) override {
    switch (byte) {
    case '\n':
      if (lineHasLetter_) {
        Make('/');
        lineHasLetter_ = false;
      } else if (anyLetter_) {
        ++blankLines_;
      }
      Make('\n');
      break;
    case ' ':
    case '\t':
    case '\r':
      break;
    default:
      if (!lineHasLetter_) {
        if (anyLetter_) {
          MakeSlashes(blankLines_);
        }
        blankLines_ = 0;
        anyLetter_ = true;
        lineHasLetter_ = true;
      }
      Make(byte);
      break;
    }
  }

  void Finish() override {
    if (lineHasLetter_) {
      Make('/');
    }
    MakeSlashes(blankLines_);
  }

  bool anyLetter_ = false;
  bool lineHasLetter_ = false;
  unsigned blankLines_ = 0;
};

} // namespace

std::unique_ptr<InputReader> MakeSlashesReader(RawInput raw, std::string_view) {
  return std::make_unique<SlashesReader>(std::move(raw));
}

std::unique_ptr<InputReader> MakeSpacesReader(RawInput raw, std::string_view) {
  return std::make_unique<SpacesReader>(std::move(raw));
}

std::unique_ptr<InputReader> MakeLinesReader(RawInput raw, std::string_view) {
  return std::make_unique<LinesReader>(std::move(raw));
}
