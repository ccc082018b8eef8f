/*
 * Turns a melody file or recording into slash-separated Morse that is then read like any other
 * input. The Make functions pair a raw input with a parser, and MelodyReader does the work in its
 * constructor: it pulls the bytes, has them parsed into timed notes, and keeps the bars and their
 * Morse. Read then hands out that finished string piece by piece, so the bars are settled before
 * the first Read. A system error waits in failure_ for that first Read, whereas a refused melody
 * goes to StopWithFailureLine.
 */
#include "inputs/melody_input.h"

#include "channels/failure_line.h"
#include "inputs/melody_letters.h"
#include "inputs/midi_reader.h"
#include "inputs/musicxml_reader.h"
#include "inputs/wav_reader.h"
#include "inputs/zip_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

using ReadFunction = TimedMelody (*)(std::string_view bytes);
using RecordingRead = TimedMelody (*)(const WavPull& pull);

// The file is read whole at once, so that a file that is no melody stops
// the run before a word is decoded; a recording is read as its bytes come,
// for it may be far longer than a melody file.
class MelodyReader final : public InputReader {
public:
  // ReadWhole returns its error and clears failure_, so the error is stored again here for Read.
  // The bytes die with the constructor: what the parser returns must own its text.
  MelodyReader(RawInput raw, std::string_view shownName, ReadFunction read) {
    std::string bytes;
    failure_ = ReadWhole(raw, shownName, bytes);
    if (failure_ == 0) {
      Decode(shownName, [&] { return read(bytes); });
    }
  }

  MelodyReader(RawInput raw, std::string_view shownName, const RecordingRead& read) {
    std::uint64_t total = 0;
    const WavPull pull = [&](char* buffer, std::size_t capacity) -> std::size_t {
      std::uint32_t delivered = 0;
      // After a failure the input is not touched again; the parser sees 0 bytes, the same as at
      // the end.
      if (failure_ != 0 || !ReadPiece(raw, buffer, capacity, delivered)) {
        return 0;
      }
      total += delivered;
      // The total runs over all pulls, and a recording of exactly the limit still passes.
      if (total > MostRecordingBytes) {
        StopWithFailureLine(shownName, {Fault::RecordingTooLarge,
                                        {std::to_string(MostRecordingBytes / 1024 / 1024)}});
      }
      return delivered;
    };
    Decode(shownName, [&] { return read(pull); });
  }

  platform::ErrorNumber Read(char* buffer, std::uint32_t capacity,
                             std::uint32_t& delivered) override {
    // The error is given once. A later call finds failure_ cleared and morse_ empty, and so
    // reports the end with 0 bytes.
    if (failure_ != 0) {
      delivered = 0;
      return std::exchange(failure_, 0);
    }
    // With 10 characters and a capacity of 4, the calls deliver 4, 4, 2 and then 0, which is the
    // end.
    delivered = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, morse_.size() - given_));
    std::memcpy(buffer, morse_.data() + given_, delivered);
    given_ += delivered;
    return 0;
  }

  const std::vector<ReadBar>* MelodyBars() const override { return &bars_; }
  std::uint64_t TicksASecond() const override { return ticksASecond_; }

private:
  // Reads a piece into `buffer`; false at the input's end or at a failure,
  // which is kept for the first Read. A closed pipe ends the input.
  bool ReadPiece(RawInput& raw, char* buffer, std::size_t capacity, std::uint32_t& delivered) {
    const platform::ErrorNumber failure =
        raw.Read(buffer, static_cast<std::uint32_t>(capacity), delivered);
    if (failure != 0) {
      // ReadWhole trims its buffer by this count, so a failed read must leave none of its piece
      // behind.
      delivered = 0;
      if (failure != platform::BrokenPipe) {
        failure_ = failure;
      }
      return false;
    }
    return delivered != 0;
  }

  platform::ErrorNumber ReadWhole(RawInput& raw, std::string_view shownName, std::string& bytes) {
    constexpr std::size_t Piece = std::size_t{64} * 1024;
    for (;;) {
      const std::size_t start = bytes.size();
      // The string grows by a full piece, is read into, and is cut back to what came, so short
      // reads leave no gap.
      bytes.resize(start + Piece);
      std::uint32_t read = 0;
      const bool more = ReadPiece(raw, bytes.data() + start, Piece, read);
      bytes.resize(start + read);
      if (!more) {
        return std::exchange(failure_, 0);
      }
      if (bytes.size() > MostMelodyFileBytes) {
        StopWithFailureLine(shownName, {Fault::MelodyFileTooLarge,
                                        {std::to_string(MostMelodyFileBytes / 1024 / 1024)}});
      }
    }
  }

  // A failure to read the input is told rather than what the reader made
  // of the bytes before it.
  template <typename Reading> void Decode(std::string_view shownName, Reading reading) {
    try {
      TimedMelody melody = reading();
      if (failure_ != 0) {
        return;
      }
      ticksASecond_ = melody.ticksASecond;
      // LettersOf stays inside the try because it too throws MelodyFileRefused.
      bars_ = LettersOf(std::move(melody));
    } catch (const MelodyFileRefused& refusal) {
      if (failure_ != 0) {
        return;
      }
      StopWithFailureLine(shownName, refusal.Reason());
    }
    morse_ = SlashMorseOf(bars_);
  }

  platform::ErrorNumber failure_ = 0;
  std::vector<ReadBar> bars_;
  std::uint64_t ticksASecond_ = 0;
  std::string morse_;
  std::size_t given_ = 0;
};

// A score's notes end where their written values end.
TimedMelody ReadScore(std::string_view bytes) {
  TimedMelody melody = ReadMusicXml(bytes);
  // BarsByBarLines then takes a note's own length: a note from 0 to 1 with the next at 2 has the
  // value 1, not 2.
  melody.endsAreValues = true;
  return melody;
}

TimedMelody ReadCompressedScore(std::string_view bytes) {
  // The inflated score is a temporary that lives until ReadScore has returned, so the view into it
  // holds.
  return ReadScore(InflateScoreOfMxl(bytes));
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // In a text of blanks alone, first is npos; the min turns it into the size, and substr gives an
  // empty view instead of throwing.
  return text.substr(std::min(first, text.size()));
}

} // namespace

// The base is built before failure_, so Text() is called before the failure is moved from.
MelodyFileRefused::MelodyFileRefused(Failure failure)
    : std::runtime_error(failure.Text()), failure_(std::move(failure)) {}

std::optional<std::uint64_t> ShowsMidi(std::string_view beginning) {
  return beginning.starts_with("MThd") ? std::optional<std::uint64_t>(1) : std::nullopt;
}

std::optional<std::uint64_t> ShowsMusicXml(std::string_view beginning) {
  const std::string_view text = WithoutLeadingBlanks(beginning);
  const bool shows = text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") ||
                     text.starts_with("<score-partwise");
  return shows ? std::optional<std::uint64_t>(1) : std::nullopt;
}

std::optional<std::uint64_t> ShowsMxl(std::string_view beginning) {
  return IsMxl(beginning) ? std::optional<std::uint64_t>(1) : std::nullopt;
}

std::optional<std::uint64_t> ShowsWav(std::string_view beginning) {
  // The size is tested first, since substr(8, 4) throws on fewer than 8 bytes. Bytes 4 to 7 hold
  // the RIFF size and are not looked at.
  const bool shows =
      beginning.size() >= 12 && beginning.starts_with("RIFF") && beginning.substr(8, 4) == "WAVE";
  return shows ? std::optional<std::uint64_t>(1) : std::nullopt;
}

std::unique_ptr<InputReader> MakeMidiReader(RawInput raw, std::string_view shownName) {
  return std::make_unique<MelodyReader>(std::move(raw), shownName, ReadMidiFile);
}

std::unique_ptr<InputReader> MakeMusicXmlReader(RawInput raw, std::string_view shownName) {
  return std::make_unique<MelodyReader>(std::move(raw), shownName, ReadScore);
}

std::unique_ptr<InputReader> MakeMxlReader(RawInput raw, std::string_view shownName) {
  return std::make_unique<MelodyReader>(std::move(raw), shownName, ReadCompressedScore);
}

std::unique_ptr<InputReader> MakeWavReader(RawInput raw, std::string_view shownName) {
  // The RecordingRead type picks the constructor that pulls pieces rather than the one that reads
  // the whole input first.
  return std::make_unique<MelodyReader>(std::move(raw), shownName, RecordingRead{ReadWav});
}
