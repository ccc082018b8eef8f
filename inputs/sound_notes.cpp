#include "inputs/sound_notes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// The pitches read, C3 to C7: the melody's keys are 62 to 77.
constexpr int LeastKey = 48;
constexpr int MostKey = 96;
constexpr std::size_t KeyCount = MostKey - LeastKey + 1;
// A key's salience sums its own partial and those an octave, a twelfth and
// two octaves above, each weighed a little less, so that a pure tone is its
// own key and not the one an octave below, and a tone whose second partial
// is its loudest is still its own.
constexpr std::array<int, 4> PartialSteps{0, 12, 19, 24};
constexpr std::array<double, 4> PartialWeights{1.0, 0.9, 0.8, 0.7};
// A multiple of 8, so that the bins are worked out 4 or 8 at a time.
constexpr std::size_t MostBins = (KeyCount + 24 + 7) / 8 * 8;

// The sound is analysed at 8,000 samples a second or a little more: the
// rate divided by a whole number.
constexpr std::uint32_t LeastAnalysisRate = 8000;
// Below the analysis rate's half, where its filter still passes the sound.
constexpr double HighestBin = 0.4;
constexpr double FramesASecond = 200;
// The short window follows the level closely enough to hear the gap of a
// 64th note between two notes of one pitch; the long one tells a semitone
// from the next.
constexpr double ShortWindowSeconds = 0.024;
constexpr double LongWindowSeconds = 0.064;

// The frames looked back on: the level before a rise, the note's level
// before a fall.
constexpr std::size_t History = 16;
constexpr std::size_t LevelFrames = 8;
// A note starts where its key rises to twice its level of the 40 ms
// before, above three times the frame's median salience and above 0.4 of
// the loudest notes of the last seconds, which an echo does not reach.
constexpr double Rise = 2.0;
constexpr double AboveMedian = 3.0;
constexpr double BelowPeak = 0.4;
constexpr double PeakHalvingSeconds = 3.0;
// An echo is a third of its note or less: a start at a key that was twice
// as loud in the last seconds is the echo of that note.
constexpr double BelowOwnPeak = 0.5;
// -70 dB: no more than a dither's noise.
constexpr double LeastLevel = 3e-4;
// It ends where its level falls below half of the last 40 ms: the window
// is then half past its end, as it was half past its start. Or where its
// partials fall below 0.6 of theirs: the note's own echo holds them after
// its end, but not at every phase to each.
constexpr double Fall = 0.5;
constexpr double PartialsFall = 0.6;
// Another pitch takes over where the long window's loudest key is another
// one, by a quarter more, three frames running.
constexpr double TakeOver = 1.25;
constexpr std::size_t TakeOverFrames = 3;
// The onset of a low note may be loudest for a moment at the key below,
// whose twelfth catches a bell's inharmonic partial, until the long window
// tells them apart; the shortest note played sounds 37 ms.
constexpr double ShortestNoteSeconds = 0.025;
// A note's echo may cancel the note where it comes: a note that fell with
// no other starting after it, whose key comes back to seven tenths of its
// level before the fall within a second, sounded all along: more than the
// echo left after the note's end, under half of it in our timbres.
constexpr double Resumed = 0.7;
constexpr double ResumeSeconds = 1.0;
// A key's own partial, at least this share of the loudest key's partial.
constexpr double OwnPartialShare = 0.4;
// A note's partials are its loudest bins that rose at its start, whatever
// its timbre's, down to a fifth of the loudest: an echo that cancels one of
// them, or holds one after the note's end, meets the others at other phases.
constexpr std::size_t NotePartials = 4;
constexpr double NotePartialShare = 0.2;
// An echo's onset may stand out as a short note of its own where the note
// before it ends: one sounding under a quarter of the recording's short
// value, at most 0.6 of a note of its key that started in the last second
// (the echo's third and what remains of the note), is that note's echo.
constexpr double EchoLength = 0.25;
constexpr double EchoLevel = 0.6;
constexpr double EchoSeconds = 1.0;

struct Frame {
  // The tick of the window's middle.
  double time = 0;
  std::array<float, KeyCount> shortSalience{};
  std::array<float, KeyCount> longSalience{};
  std::array<float, MostBins> shortBins{};
  std::size_t shortLoudest = 0;
  std::size_t longLoudest = 0;
  float median = 0;
};

std::vector<double> HannWindow(std::size_t size) {
  std::vector<double> window(size);
  for (std::size_t n = 0; n < size; ++n) {
    window[n] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(n) + 0.5) /
                                     static_cast<double>(size));
  }
  return window;
}

std::vector<float> FloatWindow(std::size_t size) {
  const std::vector<double> window = HannWindow(size);
  return {window.begin(), window.end()};
}

double KeyFrequency(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

// The key of the greatest salience among those whose own partial is
// heard: a key an octave below the note sums the note's partials too, and
// the echo of a note of that key may give it a little of its own.
std::size_t Loudest(const std::array<float, KeyCount>& salience, const std::vector<double>& bins) {
  const double loudestBin = *std::max_element(bins.begin(), bins.begin() + KeyCount);
  std::size_t loudest = 0;
  for (std::size_t k = 0; k < KeyCount; ++k) {
    if (bins[k] >= OwnPartialShare * loudestBin &&
        (bins[loudest] < OwnPartialShare * loudestBin || salience[k] > salience[loudest])) {
      loudest = k;
    }
  }
  return loudest;
}

} // namespace

class SoundNotes::Analysis {
public:
  explicit Analysis(std::uint32_t rate);
  void Add(std::span<const float> samples);
  TimedMelody Finish();

private:
  void Input(float sample);
  void Analysed(float sample);
  void MakeFrame();
  void Follow();
  void TryStart(std::size_t frame);
  void SettleStart(std::size_t frame);
  // The least of `levelOf` the frame and those before.
  template <typename LevelOf> double LeastBefore(std::size_t frame, LevelOf levelOf) const;
  // The most of `levelOf` the note's frames before `frame`.
  template <typename LevelOf> double Recent(std::size_t frame, LevelOf levelOf) const;
  // The tick where the note fell in `frame`, or none.
  std::optional<double> Fell(std::size_t frame) const;
  bool TakenOver(std::size_t frame, std::size_t& key, double& time) const;
  // The key the long window heard the note at most, once it has heard it.
  std::size_t OwnKey() const;
  void EndNote(double time);
  void StartNote(std::size_t key, std::size_t frame, double time, bool settled);
  std::uint64_t QuarterOfNotes() const;

  const Frame& At(std::size_t frame) const { return frames_[frame % History]; }
  static float Level(const Frame& frame, std::size_t key) { return frame.shortSalience[key]; }
  static auto LevelOfKey(std::size_t key) {
    return [key](const Frame& frame) { return double{Level(frame, key)}; };
  }
  // The partials of the note that starts in `frame`: its bins that rose
  // there, the loudest first.
  void ChoosePartials(std::size_t frame);
  double PartialsLevel(const Frame& frame) const;
  auto LevelOfPartials() const {
    return [this](const Frame& frame) { return PartialsLevel(frame); };
  }
  // The tick between `frame` and the one before where `levelOf` a frame
  // passes `level`.
  template <typename LevelOf>
  double Crossing(std::size_t frame, LevelOf levelOf, double level) const;

  std::uint32_t rate_;
  std::uint32_t divisor_;
  std::vector<double> filter_;
  // Each sample twice, so that the last taps' samples lie in one run.
  std::vector<float> filterInput_;
  std::size_t filterAt_ = 0;
  std::uint32_t sinceAnalysed_ = 0;
  std::uint64_t samples_ = 0;

  std::size_t hop_;
  std::vector<float> shortWindow_;
  std::vector<float> longWindow_;
  std::vector<float> analysed_;
  std::size_t analysedAt_ = 0;
  std::uint64_t analysedCount_ = 0;
  std::size_t sinceFrame_ = 0;
  std::vector<int> binKeys_;
  std::vector<float> binCoefficients_;
  std::vector<double> amplitudes_;
  // The input's ticks from an analysed sample's index to its time.
  double firstTick_;

  std::array<Frame, History> frames_{};
  std::size_t frameCount_ = 0;
  double peak_ = 0;
  std::array<double, KeyCount> keyPeaks_{};
  double peakDecay_;

  bool sounding_ = false;
  std::size_t key_ = 0;
  double start_ = 0;
  std::size_t firstFrame_ = 0;
  bool startSettled_ = false;
  double pitchFrom_ = 0;
  std::size_t pitchFrames_ = 0;
  std::array<double, KeyCount> pitchSum_{};
  std::array<double, KeyCount> shortSum_{};
  std::array<std::size_t, NotePartials> partialBins_{};
  std::size_t partialCount_ = 0;
  // The note that fell last, which its key's coming back resumes.
  bool resumable_ = false;
  bool endedNote_ = false;
  double fellFrom_ = 0;
  std::size_t fellAt_ = 0;
  std::vector<TimedNote> notes_;
  // The loudest each note's key was: the sounding note's and each read one's.
  double notePeak_ = 0;
  std::vector<double> peaks_;
  void DropEchoes();
};

SoundNotes::Analysis::Analysis(std::uint32_t rate)
    : rate_(rate), divisor_(std::max<std::uint32_t>(rate / LeastAnalysisRate, 1)) {
  const double analysisRate = static_cast<double>(rate) / divisor_;
  const std::size_t taps = divisor_ == 1 ? 1 : 24 * std::size_t{divisor_} + 1;
  filter_.assign(taps, 1.0);
  if (taps > 1) {
    // A windowed sinc that cuts at 0.42 of the analysis rate.
    const double cut = 0.42 / divisor_;
    const std::vector<double> window = HannWindow(taps);
    double sum = 0;
    for (std::size_t n = 0; n < taps; ++n) {
      const double x = static_cast<double>(n) - static_cast<double>(taps - 1) / 2;
      filter_[n] =
          window[n] *
          (x == 0 ? 2 * cut : std::sin(2 * std::numbers::pi * cut * x) / (std::numbers::pi * x));
      sum += filter_[n];
    }
    for (double& tap : filter_) {
      tap /= sum;
    }
  }
  filterInput_.assign(2 * taps, 0.0F);

  hop_ = static_cast<std::size_t>(std::lround(analysisRate / FramesASecond));
  shortWindow_ =
      FloatWindow(static_cast<std::size_t>(std::lround(analysisRate * ShortWindowSeconds)));
  longWindow_ =
      FloatWindow(static_cast<std::size_t>(std::lround(analysisRate * LongWindowSeconds)));
  analysed_.assign(2 * longWindow_.size(), 0.0F);
  for (int key = LeastKey; key <= MostKey + PartialSteps.back(); ++key) {
    const double frequency = KeyFrequency(key);
    if (frequency >= HighestBin * analysisRate) {
      break;
    }
    binKeys_.push_back(key);
    binCoefficients_.push_back(
        static_cast<float>(2 * std::cos(2 * std::numbers::pi * frequency / analysisRate)));
  }
  amplitudes_.resize(binKeys_.size());
  // Analysed sample j is the filter's middle after input sample
  // (j + 1) * divisor - 1; a frame's time is its long window's middle.
  firstTick_ = static_cast<double>(divisor_) - 1 - static_cast<double>(taps - 1) / 2 -
               static_cast<double>(longWindow_.size() - 1) / 2 * divisor_;
  peakDecay_ = std::exp2(-1 / (PeakHalvingSeconds * FramesASecond));
}

void SoundNotes::Analysis::Add(std::span<const float> samples) {
  for (float sample : samples) {
    // NaN fails both comparisons and is silence.
    Input(sample >= -1.0F ? std::min(sample, 1.0F) : sample < -1.0F ? -1.0F : 0.0F);
    ++samples_;
  }
}

void SoundNotes::Analysis::Input(float sample) {
  const std::size_t taps = filter_.size();
  filterInput_[filterAt_] = sample;
  filterInput_[filterAt_ + taps] = sample;
  filterAt_ = filterAt_ + 1 == taps ? 0 : filterAt_ + 1;
  if (++sinceAnalysed_ < divisor_) {
    return;
  }
  sinceAnalysed_ = 0;
  // The oldest sample is at filterAt_, the newest taps - 1 after it.
  const float* run = filterInput_.data() + filterAt_;
  double sum = 0;
  for (std::size_t n = 0; n < taps; ++n) {
    sum += filter_[n] * run[n];
  }
  Analysed(static_cast<float>(sum));
}

void SoundNotes::Analysis::Analysed(float sample) {
  const std::size_t size = longWindow_.size();
  analysed_[analysedAt_] = sample;
  analysed_[analysedAt_ + size] = sample;
  analysedAt_ = analysedAt_ + 1 == size ? 0 : analysedAt_ + 1;
  ++analysedCount_;
  if (++sinceFrame_ < hop_) {
    return;
  }
  sinceFrame_ = 0;
  MakeFrame();
  Follow();
}

void SoundNotes::Analysis::MakeFrame() {
  Frame& frame = frames_[frameCount_ % History];
  frame.time = firstTick_ + static_cast<double>(analysedCount_ - 1) * divisor_;
  const float* run = analysed_.data() + analysedAt_;
  const std::size_t bins = binKeys_.size();
  auto salience = [&](const std::vector<float>& window, const float* samples,
                      std::array<float, KeyCount>& keys) {
    // On the stack, apart from everything else, so that the bins are
    // worked out side by side.
    std::array<float, MostBins> coefficients{};
    std::array<float, MostBins> state1{};
    std::array<float, MostBins> state2{};
    std::copy(binCoefficients_.begin(), binCoefficients_.end(), coefficients.begin());
    double weight = 0;
    for (std::size_t n = 0; n < window.size(); ++n) {
      const float x = window[n] * samples[n];
      weight += window[n];
      for (std::size_t b = 0; b < MostBins; ++b) {
        const float next = x + coefficients[b] * state1[b] - state2[b];
        state2[b] = state1[b];
        state1[b] = next;
      }
    }
    // A sine of amplitude 1 at the bin's frequency is 1.
    const double scale = 2 / weight;
    for (std::size_t b = 0; b < bins; ++b) {
      const double one = state1[b];
      const double two = state2[b];
      const double power = one * one + two * two - double{coefficients[b]} * one * two;
      amplitudes_[b] = std::sqrt(std::max(power, 0.0)) * scale;
    }
    for (std::size_t k = 0; k < KeyCount; ++k) {
      double sum = 0;
      for (std::size_t p = 0; p < PartialSteps.size(); ++p) {
        const std::size_t bin = k + static_cast<std::size_t>(PartialSteps[p]);
        if (bin < bins) {
          sum += PartialWeights[p] * amplitudes_[bin];
        }
      }
      keys[k] = static_cast<float>(sum);
    }
  };
  // The long window every other frame: it follows the pitch, not the level.
  if (frameCount_ % 2 == 0) {
    salience(longWindow_, run, frame.longSalience);
    frame.longLoudest = Loudest(frame.longSalience, amplitudes_);
  } else {
    const Frame& before = frames_[(frameCount_ - 1) % History];
    frame.longSalience = before.longSalience;
    frame.longLoudest = before.longLoudest;
  }
  salience(shortWindow_, run + (longWindow_.size() - shortWindow_.size()) / 2, frame.shortSalience);
  std::copy(amplitudes_.begin(), amplitudes_.end(), frame.shortBins.begin());
  frame.shortLoudest = Loudest(frame.shortSalience, amplitudes_);
  std::array<float, KeyCount> sorted = frame.shortSalience;
  std::nth_element(sorted.begin(), sorted.begin() + KeyCount / 2, sorted.end());
  frame.median = sorted[KeyCount / 2];
  ++frameCount_;
}

template <typename LevelOf>
double SoundNotes::Analysis::Crossing(std::size_t frame, LevelOf levelOf, double level) const {
  const Frame& after = At(frame);
  if (frame == 0) {
    return after.time;
  }
  const Frame& before = At(frame - 1);
  const double from = levelOf(before);
  const double to = levelOf(after);
  const double share = from == to ? 1.0 : std::clamp((level - from) / (to - from), 0.0, 1.0);
  return before.time + share * (after.time - before.time);
}

void SoundNotes::Analysis::Follow() {
  const std::size_t frame = frameCount_ - 1;
  const Frame& now = At(frame);
  if (sounding_) {
    if (!startSettled_ && frame >= firstFrame_ + LevelFrames / 2) {
      SettleStart(frame);
    }
    std::size_t next = 0;
    double change = 0;
    if (const std::optional<double> fell = Fell(frame)) {
      if (!startSettled_) {
        SettleStart(frame);
      }
      EndNote(*fell);
      fellFrom_ = Recent(frame, LevelOfPartials());
      fellAt_ = frame;
      resumable_ = true;
    } else if (TakenOver(frame, next, change)) {
      // A note too short to be one was the onset of the other.
      const double start = start_;
      EndNote(change);
      StartNote(next, frame, endedNote_ ? change : start, true);
    } else {
      shortSum_[now.shortLoudest] += now.shortSalience[now.shortLoudest];
      notePeak_ = std::max<double>(notePeak_, Level(now, key_));
      if (now.time >= pitchFrom_) {
        ++pitchFrames_;
        pitchSum_[now.longLoudest] += now.longSalience[now.longLoudest];
        key_ = OwnKey();
      }
    }
  }
  if (!sounding_) {
    TryStart(frame);
  }
  if (!sounding_ && resumable_) {
    if (static_cast<double>(frame - fellAt_) > ResumeSeconds * FramesASecond) {
      resumable_ = false;
    } else if (now.shortLoudest == key_ && PartialsLevel(now) >= Resumed * fellFrom_ &&
               PartialsLevel(now) < Rise * LeastBefore(frame, LevelOfPartials())) {
      sounding_ = true;
      resumable_ = false;
      if (endedNote_) {
        notes_.pop_back();
        notePeak_ = std::max(notePeak_, peaks_.back());
        peaks_.pop_back();
      }
    }
  }
  peak_ = std::max<double>(peak_ * peakDecay_, Level(now, now.shortLoudest));
  for (std::size_t k = 0; k < KeyCount; ++k) {
    keyPeaks_[k] = std::max<double>(keyPeaks_[k] * peakDecay_, Level(now, k));
  }
}

void SoundNotes::Analysis::TryStart(std::size_t frame) {
  const Frame& now = At(frame);
  const std::size_t key = now.shortLoudest;
  const double level = Level(now, key);
  if (level < LeastLevel || level < AboveMedian * now.median || level < BelowPeak * peak_ ||
      level < BelowOwnPeak * keyPeaks_[key]) {
    return;
  }
  if (level < Rise * LeastBefore(frame, LevelOfKey(key))) {
    return;
  }
  StartNote(key, frame, now.time, false);
  shortSum_[key] = level;
}

template <typename LevelOf>
double SoundNotes::Analysis::LeastBefore(std::size_t frame, LevelOf levelOf) const {
  double least = levelOf(At(frame));
  for (std::size_t back = 1; back <= LevelFrames; ++back) {
    least = std::min(least, back <= frame ? levelOf(At(frame - back)) : 0.0);
  }
  return least;
}

template <typename LevelOf>
double SoundNotes::Analysis::Recent(std::size_t frame, LevelOf levelOf) const {
  double recent = 0;
  for (std::size_t back = 1; back <= LevelFrames && back <= frame - firstFrame_; ++back) {
    recent = std::max(recent, levelOf(At(frame - back)));
  }
  return recent;
}

std::optional<double> SoundNotes::Analysis::Fell(std::size_t frame) const {
  const Frame& now = At(frame);
  const double partials = PartialsFall * Recent(frame, LevelOfPartials());
  if (PartialsLevel(now) < partials) {
    return Crossing(frame, LevelOfPartials(), partials);
  }
  const double key = Fall * Recent(frame, LevelOfKey(key_));
  if (Level(now, key_) < key) {
    return Crossing(frame, LevelOfKey(key_), key);
  }
  return std::nullopt;
}

void SoundNotes::Analysis::StartNote(std::size_t key, std::size_t frame, double time,
                                     bool settled) {
  sounding_ = true;
  resumable_ = false;
  key_ = key;
  firstFrame_ = frame;
  start_ = time;
  startSettled_ = settled;
  pitchFrom_ = time + static_cast<double>(longWindow_.size()) / 2 * divisor_;
  pitchFrames_ = 0;
  notePeak_ = Level(At(frame), key);
  pitchSum_.fill(0);
  shortSum_.fill(0);
  ChoosePartials(frame);
}

void SoundNotes::Analysis::ChoosePartials(std::size_t frame) {
  const Frame& now = At(frame);
  const std::size_t bins = binKeys_.size();
  std::array<float, MostBins> rise{};
  for (std::size_t b = 0; b < bins; ++b) {
    float before = now.shortBins[b];
    for (std::size_t back = 1; back <= LevelFrames && back <= frame; ++back) {
      before = std::min(before, At(frame - back).shortBins[b]);
    }
    rise[b] = now.shortBins[b] >= Rise * before ? now.shortBins[b] : 0.0F;
  }
  const float loudest = *std::max_element(rise.begin(), rise.end());
  partialCount_ = 0;
  while (partialCount_ < NotePartials) {
    const auto bin =
        static_cast<std::size_t>(std::max_element(rise.begin(), rise.end()) - rise.begin());
    if (rise[bin] <= NotePartialShare * loudest || rise[bin] == 0) {
      break;
    }
    partialBins_[partialCount_++] = bin;
    // The bins within the short window's main lobe hold the same partial.
    const double frequency = KeyFrequency(binKeys_[bin]);
    for (std::size_t b = 0; b < bins; ++b) {
      if (std::abs(KeyFrequency(binKeys_[b]) - frequency) < 2 / ShortWindowSeconds) {
        rise[b] = 0;
      }
    }
  }
  if (partialCount_ == 0) {
    partialBins_[partialCount_++] = key_;
  }
}

double SoundNotes::Analysis::PartialsLevel(const Frame& frame) const {
  double level = 0;
  for (std::size_t p = 0; p < partialCount_; ++p) {
    level += frame.shortBins[partialBins_[p]];
  }
  return level;
}

// The note starts where its level rose past half of what it reached.
void SoundNotes::Analysis::SettleStart(std::size_t frame) {
  double reached = 0;
  for (std::size_t k = firstFrame_; k <= frame; ++k) {
    reached = std::max<double>(reached, Level(At(k), key_));
  }
  std::size_t first = firstFrame_;
  const std::size_t oldest = frame + 1 >= History ? frame + 1 - History : 0;
  while (first > oldest + 1 && Level(At(first - 1), key_) >= Fall * reached) {
    --first;
  }
  start_ = Crossing(first, LevelOfKey(key_), Fall * reached);
  startSettled_ = true;
}

// Another key loudest in the long window three frames running, by a quarter
// more than the note's own, and not one of its partials: the note ends and
// the other starts where the other's level passed the note's.
bool SoundNotes::Analysis::TakenOver(std::size_t frame, std::size_t& key, double& time) const {
  if (pitchFrames_ < TakeOverFrames) {
    return false;
  }
  const std::size_t own = OwnKey();
  const std::size_t other = At(frame).longLoudest;
  if (other == own) {
    return false;
  }
  const std::size_t apart = other > own ? other - own : own - other;
  if (apart == 12 || apart == 19 || apart == 24) {
    return false;
  }
  for (std::size_t back = 0; back < TakeOverFrames; ++back) {
    const Frame& seen = At(frame - back);
    if (seen.longLoudest != other || seen.longSalience[other] < TakeOver * seen.longSalience[own]) {
      return false;
    }
  }
  key = other;
  time = At(frame - TakeOverFrames + 1).time;
  for (std::size_t back = 1; back < History && back <= frame - firstFrame_; ++back) {
    const Frame& seen = At(frame - back);
    if (Level(seen, other) <= Level(seen, own)) {
      time = At(frame - back + 1).time;
      break;
    }
  }
  return true;
}

std::size_t SoundNotes::Analysis::OwnKey() const {
  return static_cast<std::size_t>(std::max_element(pitchSum_.begin(), pitchSum_.end()) -
                                  pitchSum_.begin());
}

void SoundNotes::Analysis::EndNote(double time) {
  sounding_ = false;
  const std::array<double, KeyCount>& sums = pitchFrames_ > 0 ? pitchSum_ : shortSum_;
  const auto key = static_cast<int>(std::max_element(sums.begin(), sums.end()) - sums.begin());
  const double total = static_cast<double>(samples_);
  const double start = std::clamp(start_, 0.0, total);
  const double end = std::clamp(time, start, total);
  endedNote_ = end - start >= ShortestNoteSeconds * rate_;
  if (!endedNote_) {
    return;
  }
  auto startTick = static_cast<std::uint64_t>(std::llround(start));
  if (!notes_.empty()) {
    startTick = std::max(startTick, notes_.back().start);
  }
  notes_.push_back({startTick, std::max(startTick, static_cast<std::uint64_t>(std::llround(end))),
                    LeastKey + key});
  peaks_.push_back(notePeak_);
}

TimedMelody SoundNotes::Analysis::Finish() {
  const std::uint64_t recorded = samples_;
  // Silence after the end brings the last windows past it; a note that
  // ends in it ends with the sound.
  const std::size_t silence = filter_.size() + (longWindow_.size() + 4 * hop_) * divisor_;
  for (std::size_t n = 0; n < silence; ++n) {
    Input(0.0F);
  }
  if (sounding_) {
    EndNote(static_cast<double>(recorded));
  }
  TimedMelody melody;
  melody.ticksASecond = rate_;
  if (notes_.empty()) {
    return melody;
  }
  melody.end = recorded;
  DropEchoes();
  melody.quarter = QuarterOfNotes();
  melody.notes = std::move(notes_);
  return melody;
}

// The short value is known only once every note is read.
void SoundNotes::Analysis::DropEchoes() {
  double shortest = 0;
  try {
    shortest = EchoLength * static_cast<double>(QuarterOfNotes()) / 2;
  } catch (const MelodyFileRefused&) {
    return;
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < notes_.size(); ++k) {
    const TimedNote note = notes_[k];
    bool echo = false;
    if (static_cast<double>(note.end - note.start) < shortest) {
      for (std::size_t before = kept;
           before-- > 0 && !echo &&
           static_cast<double>(note.start - notes_[before].start) <= EchoSeconds * rate_;) {
        echo = notes_[before].key == note.key && peaks_[k] <= EchoLevel * peaks_[before];
      }
    }
    if (!echo) {
      peaks_[kept] = peaks_[k];
      notes_[kept++] = note;
    }
  }
  notes_.resize(kept);
  peaks_.resize(kept);
}

// Each note's value as the letters are told from it: the time to the next
// note, or twice its sound where a breath follows it. The values fall into
// short and long ones, at least twice apart; a quarter is two short ones.
std::uint64_t SoundNotes::Analysis::QuarterOfNotes() const {
  std::vector<double> values;
  values.reserve(notes_.size());
  for (std::size_t k = 0; k < notes_.size(); ++k) {
    const TimedNote& note = notes_[k];
    const std::uint64_t next = k + 1 < notes_.size() ? notes_[k + 1].start : samples_;
    const auto span = static_cast<double>(next - note.start);
    const auto sounded = static_cast<double>(note.end - note.start);
    const bool breath = sounded * 100 < span * 69 || k + 1 == notes_.size();
    values.push_back(std::log2(std::max(breath ? std::min(span, 2 * sounded) : span, 1.0)));
  }
  std::sort(values.begin(), values.end());
  double total = 0;
  for (double value : values) {
    total += value;
  }
  double best = -1;
  std::size_t split = 0;
  double below = 0;
  for (std::size_t k = 1; k < values.size(); ++k) {
    below += values[k - 1];
    const auto shorter = static_cast<double>(k);
    const auto longer = static_cast<double>(values.size() - k);
    const double apart = (total - below) / longer - below / shorter;
    if (shorter * longer * apart * apart > best) {
      best = shorter * longer * apart * apart;
      split = k;
    }
  }
  double shortSum = 0;
  for (std::size_t k = 0; k < split; ++k) {
    shortSum += values[k];
  }
  if (split == 0 || (total - shortSum) / static_cast<double>(values.size() - split) -
                            shortSum / static_cast<double>(split) <
                        1) {
    throw MelodyFileRefused(Failure{Fault::OneNoteLength});
  }
  return static_cast<std::uint64_t>(std::llround(2 * std::exp2(values[split / 2])));
}

SoundNotes::SoundNotes(std::uint32_t rate) : analysis_(std::make_unique<Analysis>(rate)) {}

SoundNotes::~SoundNotes() = default;

void SoundNotes::Add(std::span<const float> samples) { analysis_->Add(samples); }

TimedMelody SoundNotes::Finish() { return analysis_->Finish(); }
