#include "inputs/melody_letters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

constexpr std::size_t MostSigns = 9;
// The decoder stops at a word's 49th letter.
constexpr std::size_t MostLetters = 48;

// The base-2 logarithm with 16 bits of fraction, worked out in integers so
// that every build sorts the notes alike.
constexpr int FractionBits = 16;
std::int64_t FixedLog2(std::uint64_t value) {
  const int whole = 63 - std::countl_zero(value);
  // The value as 1.x with 31 bits after the point, squared bit by bit.
  std::uint64_t mantissa = whole >= 31 ? value >> (whole - 31) : value << (31 - whole);
  std::int64_t log = std::int64_t{whole} << FractionBits;
  for (int bit = FractionBits - 1; bit >= 0; --bit) {
    mantissa = (mantissa * mantissa) >> 31U;
    if (mantissa >= (std::uint64_t{1} << 32U)) {
      mantissa >>= 1U;
      log += std::int64_t{1} << bit;
    }
  }
  return log;
}

// The bars that a melody may have: a file of the greatest size holds some
// two million letters.
constexpr std::size_t MostBars = std::size_t{1} << 22;

[[noreturn]] void RefuseBars() {
  throw MelodyFileRefused(Failure{Fault::TooManyBars, {std::to_string(MostBars)}});
}

struct ValuedNote {
  std::uint64_t value;
  int key;
};

struct Bar {
  std::vector<ValuedNote> notes;
  std::string words;
  std::uint64_t start = 0;
};

// Notes that start together are a chord, whose top note is the melody's.
std::vector<TimedNote> TopNotes(std::vector<TimedNote> notes) {
  auto topFirst = [](const TimedNote& a, const TimedNote& b) {
    return a.start != b.start ? a.start < b.start : a.key > b.key;
  };
  if (!std::is_sorted(notes.begin(), notes.end(), topFirst)) {
    std::stable_sort(notes.begin(), notes.end(), topFirst);
  }
  auto last = std::unique(notes.begin(), notes.end(), [](const TimedNote& a, const TimedNote& b) {
    return a.start == b.start;
  });
  notes.erase(last, notes.end());
  return notes;
}

std::uint64_t SoundedTicks(const TimedNote& note) {
  return note.end - std::min(note.end, note.start);
}

// A note's value is its written length in a score; in a recording, the
// time to the next note of its bar, or to the bar's end.
std::vector<Bar> BarsByBarLines(const TimedMelody& melody, const std::vector<TimedNote>& notes) {
  const std::vector<std::uint64_t>& starts = melody.barStarts;
  if (starts.size() > MostBars) {
    RefuseBars();
  }
  std::vector<Bar> bars(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    bars[k].start = starts[k];
  }
  auto barEnd = [&](std::size_t bar) {
    return bar + 1 < starts.size() ? starts[bar + 1] : std::max(melody.end, starts[bar]);
  };
  // The notes and the words come in the order of their ticks: the bar of
  // each follows that of the one before.
  std::size_t bar = 0;
  auto barOf = [&](std::uint64_t tick) {
    while (bar + 1 < starts.size() && starts[bar + 1] <= tick) {
      ++bar;
    }
    return bar;
  };
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const std::size_t noteBar = barOf(notes[k].start);
    const std::uint64_t end = barEnd(noteBar);
    std::uint64_t value = 0;
    if (melody.endsAreValues) {
      value = SoundedTicks(notes[k]);
    } else if (k + 1 < notes.size() && notes[k + 1].start < end) {
      value = notes[k + 1].start - notes[k].start;
    } else {
      value = end - std::min(end, notes[k].start);
    }
    bars[noteBar].notes.push_back({std::max<std::uint64_t>(value, 1), notes[k].key});
  }
  bar = 0;
  for (const TimedWords& words : melody.words) {
    bars[barOf(words.at)].words += words.text;
  }
  return bars;
}

// Inside a letter a note sounds for most of its value; the last one of a
// letter sounds for half of it or less.
bool BreathAfter(const TimedNote& note, std::uint64_t next) {
  return SoundedTicks(note) * 100 < (next - note.start) * 69;
}

// Without bars: each letter ends where a note is followed by a breath, and
// the silence after a letter's last value is one empty bar a half note,
// the words in it each in the bar where they stand.
class BreathReading {
public:
  BreathReading(const TimedMelody& melody, const std::vector<TimedNote>& notes)
      : melody_(melody), notes_(notes), half_(2 * std::max<std::uint64_t>(melody.quarter, 1)) {}

  std::vector<Bar> Bars() {
    RefuseWithoutBreath();
    Silence(0, notes_.empty() ? melody_.end : notes_.front().start);
    for (std::size_t k = 0; k < notes_.size(); ++k) {
      const TimedNote& note = notes_[k];
      const std::uint64_t next =
          k + 1 < notes_.size() ? notes_[k + 1].start : std::max(melody_.end, note.start);
      const bool last = k + 1 == notes_.size() || BreathAfter(note, next);
      std::uint64_t value = next - note.start;
      if (last) {
        value = std::min(value == 0 ? 2 * SoundedTicks(note) : value, 2 * SoundedTicks(note));
      }
      if (letter_.notes.empty()) {
        letter_.start = note.start;
      }
      letter_.notes.push_back({std::max<std::uint64_t>(value, 1), note.key});
      if (last) {
        AddBars(1);
        bars_.back() = std::move(letter_);
        letter_ = {};
        Silence(note.start + value, next);
      }
    }
    for (; words_ < melody_.words.size(); ++words_) {
      AddBars(1);
      bars_.back().words = melody_.words[words_].text;
      bars_.back().start = melody_.words[words_].at;
    }
    return std::move(bars_);
  }

private:
  // Where no note but the last is followed by a breath, the notes are one
  // letter, which more than 9 notes cannot be: notes that join without a
  // gap, or that all have the same gap, tell no letters apart.
  void RefuseWithoutBreath() const {
    for (std::size_t k = 0; k + 1 < notes_.size(); ++k) {
      if (BreathAfter(notes_[k], notes_[k + 1].start)) {
        return;
      }
    }
    if (notes_.size() > MostSigns) {
      throw MelodyFileRefused(Failure{Fault::NoBarsNorBreaths});
    }
  }

  void Silence(std::uint64_t from, std::uint64_t to) {
    const std::size_t first = bars_.size();
    const std::uint64_t length = to - std::min(to, from);
    AddBars((length + half_ / 2) / half_);
    for (std::size_t k = first; k < bars_.size(); ++k) {
      bars_[k].start = from + (k - first) * half_;
    }
    for (; words_ < melody_.words.size() && melody_.words[words_].at < to; ++words_) {
      const TimedWords& words = melody_.words[words_];
      if (bars_.size() == first) {
        AddBars(1);
        bars_.back().start = words.at;
      }
      const std::uint64_t slot = (words.at - std::min(words.at, from)) / half_;
      bars_[first + std::min<std::size_t>(static_cast<std::size_t>(slot), bars_.size() - first - 1)]
          .words += words.text;
    }
  }

  void AddBars(std::uint64_t count) {
    if (count > MostBars - bars_.size()) {
      RefuseBars();
    }
    bars_.resize(bars_.size() + static_cast<std::size_t>(count));
  }

  const TimedMelody& melody_;
  const std::vector<TimedNote>& notes_;
  std::uint64_t half_;
  std::vector<Bar> bars_;
  Bar letter_;
  std::size_t words_ = 0;
};

// The least value of a long note: the split of the values' logarithms
// that sets the two groups farthest apart for their sizes. Where the
// groups are less than twice apart, every note has one length, and a note
// of a quarter or more is long.
std::uint64_t LeastLongValue(const std::vector<Bar>& bars, std::uint64_t quarter) {
  std::vector<std::uint64_t> values;
  for (const Bar& bar : bars) {
    for (const ValuedNote& note : bar.notes) {
      values.push_back(note.value);
    }
  }
  std::sort(values.begin(), values.end());
  // Each value's logarithm once: a melody has few values.
  std::vector<std::pair<std::int64_t, std::uint64_t>> logs;
  logs.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    logs.emplace_back(
        k > 0 && values[k] == values[k - 1] ? logs.back().first : FixedLog2(values[k]), values[k]);
  }
  const std::uint64_t oneLength = std::max<std::uint64_t>(quarter, 1);
  if (logs.size() < 2 || logs.front().first == logs.back().first) {
    return oneLength;
  }
  std::int64_t total = 0;
  for (const auto& log : logs) {
    total += log.first;
  }
  double best = -1;
  std::size_t split = 0;
  std::int64_t below = 0;
  for (std::size_t k = 1; k < logs.size(); ++k) {
    below += logs[k - 1].first;
    if (logs[k].first == logs[k - 1].first) {
      continue;
    }
    const auto shorter = static_cast<std::int64_t>(k);
    const auto longer = static_cast<std::int64_t>(logs.size() - k);
    const std::int64_t apart = (total - below) / longer - below / shorter;
    const double score = static_cast<double>(shorter) * static_cast<double>(longer) *
                         static_cast<double>(apart) * static_cast<double>(apart);
    if (score > best) {
      best = score;
      split = k;
    }
  }
  const auto shorter = static_cast<std::int64_t>(split);
  const auto longer = static_cast<std::int64_t>(logs.size() - split);
  std::int64_t shortSum = 0;
  for (std::size_t k = 0; k < split; ++k) {
    shortSum += logs[k].first;
  }
  const std::int64_t apart = (total - shortSum) / longer - shortSum / shorter;
  return apart >= (std::int64_t{1} << FractionBits) ? logs[split].second : oneLength;
}

std::vector<ReadBar> SignsOf(const std::vector<Bar>& bars, std::uint64_t quarter,
                             std::uint64_t ticksASecond) {
  const std::uint64_t leastLong = LeastLongValue(bars, quarter);
  std::vector<ReadBar> read(bars.size());
  std::size_t letters = 0;
  auto refuse = [&](std::size_t k, Fault what) {
    throw MelodyFileRefused(Failure{what, {}, PlaceOfBar(k, bars[k].start, ticksASecond)});
  };
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const Bar& bar = bars[k];
    read[k].start = bar.start;
    if (bar.notes.size() > MostSigns) {
      refuse(k, Fault::LetterTooManyNotes);
    }
    for (const ValuedNote& note : bar.notes) {
      read[k].signs.push_back(note.value >= leastLong ? '-' : '.');
      read[k].keys.push_back(note.key);
    }
    if (bar.notes.empty()) {
      read[k].words = bar.words;
    }
    letters = bar.notes.empty() && bar.words.empty() ? 0 : letters + 1;
    if (letters > MostLetters) {
      refuse(k, Fault::WordTooManyLetters);
    }
  }
  return read;
}

// Words with a "/" or a blank in them would be more than one token: a
// character of no code.
bool ReadsAsOneToken(std::string_view words) {
  return !words.empty() && std::none_of(words.begin(), words.end(), [](char byte) {
    return byte == '/' || static_cast<unsigned char>(byte) <= ' ';
  });
}

} // namespace

std::vector<ReadBar> LettersOf(TimedMelody melody) {
  const std::vector<TimedNote> notes = TopNotes(std::move(melody.notes));
  std::stable_sort(melody.words.begin(), melody.words.end(),
                   [](const TimedWords& a, const TimedWords& b) { return a.at < b.at; });
  std::vector<Bar> bars = melody.barStarts.empty() ? BreathReading(melody, notes).Bars()
                                                   : BarsByBarLines(melody, notes);
  // A melody of one empty bar is that of an empty text.
  if (bars.size() == 1 && bars.front().notes.empty() && bars.front().words.empty()) {
    bars.clear();
  }
  return SignsOf(bars, melody.quarter, melody.ticksASecond);
}

std::string SlashMorseOf(const std::vector<ReadBar>& bars) {
  std::string morse;
  for (const ReadBar& bar : bars) {
    if (!bar.signs.empty()) {
      morse += bar.signs;
    } else if (!bar.words.empty()) {
      morse += ReadsAsOneToken(bar.words) ? std::string_view(bar.words) : std::string_view("?");
    }
    morse += '/';
  }
  return morse;
}

std::string KeyName(int key) {
  static constexpr std::array<std::string_view, 12> Steps{"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
  const int step = ((key % 12) + 12) % 12;
  return std::string(Steps[static_cast<std::size_t>(step)]) + std::to_string((key - step) / 12 - 1);
}

FailurePlace PlaceOfBar(std::size_t bar, std::uint64_t start, std::uint64_t ticksASecond) {
  if (ticksASecond == 0) {
    return {FailurePlace::Kind::Bar, bar + 1};
  }
  return {FailurePlace::Kind::Time, start * 10 / ticksASecond};
}
