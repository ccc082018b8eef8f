// The per-byte paths of a conversion, each alone, over 1 MiB inputs of the
// benchmark's generator in a temporary folder, and whole runs in process.

#include "bench/bench_input.h"
#include "channels/check_io.h"
#include "channels/text_channel.h"
#include "conversion/decoder.h"
#include "conversion/dialogue_report.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"
#include "program/run_program.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t InputBytes = 1024 * 1024;
constexpr std::uint64_t Seed = 1;
// At most this many words are sampled, and the word benchmarks go round them again and again: with
// 4096 words, index 4095 is followed by 0.
constexpr std::size_t SampleWords = 4096;

// Owns a fresh folder holding both inputs and removes it with the object. Copying is deleted
// because the copy's destructor would remove the folder under the original.
class BenchFolder {
public:
  BenchFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and
    // path_ is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "morsenotes-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
    WriteInput(InputKind::Text, "text.txt");
    WriteInput(InputKind::Morse, "morse.txt");
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  std::string File(const char* name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

private:
  void WriteInput(InputKind kind, const char* name) const {
    std::FILE* file = std::fopen(File(name).c_str(), "wb");
    bool written = file != nullptr && WriteBenchInput(kind, InputBytes, Seed, file);
    // The order matters: an opened file is closed even when the write fell short, and a close that
    // fails counts as a failed write.
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      throw std::runtime_error("cannot write a benchmark input");
    }
  }

  std::filesystem::path path_;
};

const BenchFolder& Folder() {
  // Built on the first call, so the inputs are written once for all benchmarks, and destroyed at
  // normal exit, which removes the folder.
  static BenchFolder folder;
  return folder;
}

// The bytes of the file that the channel has handed out so far.
std::uint64_t TakenBytes(const TextChannel& channel) {
  // A seek by 0 only reports the file offset. Bytes between position and end are read from the
  // file but not yet handed out, so they are subtracted: offset 256 with position 100 and end 128
  // gives 228.
  off_t delivered = lseek(static_cast<int>(channel.handle), 0, SEEK_CUR);
  return static_cast<std::uint64_t>(delivered) - (channel.end - channel.position);
}

void OpenInput(TextChannel& channel, const std::string& path) {
  BindName(channel, path);
  OpenForReading(channel);
  CheckIo(channel);
}

// Starts the input again from its first byte, once it has all been read.
void Rewind(TextChannel& channel, std::uint64_t& bytesRead) {
  // Called at the end of the input, so a whole pass of InputBytes is added here; the part of an
  // unfinished pass is added by FinishInput.
  bytesRead += InputBytes;
  CloseChannel(channel);
  OpenForReading(channel);
  CheckIo(channel);
}

void FinishInput(benchmark::State& state, TextChannel& channel, std::uint64_t bytesRead) {
  // Counted before the channel is closed, because TakenBytes needs its open handle.
  bytesRead += TakenBytes(channel);
  CloseChannel(channel);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytesRead));
}

// The input of a converter alone, held as a run holds it.
struct ConverterInput {
  explicit ConverterInput(const char* name) { OpenInput(file, Folder().File(name)); }

  // Declaration order is construction order: file takes console.io, reporter takes console, and
  // input takes file and reporter, so each must stand after what it refers to.
  Console console;
  TextChannel file{console.io};
  DialogueReporter reporter{console};
  InputText input{file, reporter};
  WordState word;
};

// The first words of an input, as `read` reads them.
template <typename Reader> std::vector<WordState> FirstWords(const char* name, Reader read) {
  ConverterInput sample(name);
  std::vector<WordState> words;
  // Ends at SampleWords words or at the first failed read, whichever comes first; each word is
  // copied out because the next read reuses sample.word.
  while (words.size() < SampleWords && read(sample.input, sample.word)) {
    words.push_back(sample.word);
  }
  CloseChannel(sample.file);
  return words;
}

std::vector<WordState> SampleTextWords() {
  return FirstWords("text.txt",
                    [](InputText& input, WordState& word) { return ReadTextWord(input, word); });
}

std::vector<WordState> SampleMorseWords() { return FirstWords("morse.txt", ReadMorseWord); }

void BM_FetchChar(benchmark::State& state) {
  IoStatus io;
  TextChannel channel(io);
  OpenInput(channel, Folder().File("text.txt"));
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    FetchedChar fetched = FetchChar(channel);
    // The reopening is timed as well, but comes only about once in a million fetches, at the end
    // of each 1048576-byte pass.
    if (fetched.atEnd) {
      Rewind(channel, bytesRead);
    }
    benchmark::DoNotOptimize(fetched);
  }
  FinishInput(state, channel, bytesRead);
}
BENCHMARK(BM_FetchChar);

void BM_ReadInputChar(benchmark::State& state) {
  ConverterInput text("text.txt");
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    FetchedChar fetched = ReadInputChar(text.input);
    if (fetched.atEnd) {
      Rewind(text.file, bytesRead);
    }
    benchmark::DoNotOptimize(fetched);
  }
  FinishInput(state, text.file, bytesRead);
}
BENCHMARK(BM_ReadInputChar);

void BM_ReadTextWord(benchmark::State& state) {
  ConverterInput text("text.txt");
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    // Rewinding as soon as the last word has been read, and not only when a read finds none,
    // spares an iteration that would read no word.
    if (!ReadTextWord(text.input, text.word) || InputAtEnd(text.input)) {
      Rewind(text.file, bytesRead);
    }
  }
  FinishInput(state, text.file, bytesRead);
}
BENCHMARK(BM_ReadTextWord);

// The notes of a word, drawn and assembled as the RTF body takes them.
void BM_TextWordToNotes(benchmark::State& state) {
  std::vector<WordState> words = SampleTextWords();
  std::size_t next = 0;
  std::uint32_t randomState = 0;
  WordNotes notes;
  for (auto _ : state) {
    const WordState& word = words[next];
    next = (next + 1) % words.size();
    TextWordToNotes(word, randomState, notes);
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextWordToNotes);

void BM_ReadMorseWord(benchmark::State& state) {
  ConverterInput morse("morse.txt");
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    if (!ReadMorseWord(morse.input, morse.word) || InputAtEnd(morse.input)) {
      Rewind(morse.file, bytesRead);
    }
  }
  FinishInput(state, morse.file, bytesRead);
}
BENCHMARK(BM_ReadMorseWord);

void BM_MorseWordToText(benchmark::State& state) {
  std::vector<WordState> words = SampleMorseWords();
  std::size_t next = 0;
  for (auto _ : state) {
    // Not const: the text goes into WordText of the sampled word itself, so later rounds convert
    // the same objects again.
    WordState& word = words[next];
    next = (next + 1) % words.size();
    MorseWordToText(word);
    benchmark::DoNotOptimize(word.WordText);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorseWordToText);

int OpenOrThrow(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + path);
  }
  return fd;
}

void WriteAnswer(const std::string& path, std::string_view answer) {
  int fd = OpenOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
  bool written = write(fd, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
  if (close(fd) != 0 || !written) {
    throw std::runtime_error("cannot write " + path);
  }
}

// The console is standard input and output; for these runs they are files
// of the temporary folder, and the current folder is that folder.
class ConsoleRedirection {
public:
  explicit ConsoleRedirection(std::string_view answer)
      : savedFolder_(std::filesystem::current_path()), savedInput_(dup(STDIN_FILENO)),
        savedOutput_(dup(STDOUT_FILENO)) {
    // Text still buffered for the real output must leave before descriptor 1 changes, or it would
    // land in console.txt.
    std::cout.flush();
    std::fflush(stdout);
    std::string answerPath = Folder().File("answer.txt");
    WriteAnswer(answerPath, answer);
    answer_ = OpenOrThrow(answerPath, O_RDONLY);
    int console = OpenOrThrow(Folder().File("console.txt"), O_WRONLY | O_CREAT | O_TRUNC);
    // The duplicate shares its file offset with answer_, so a seek on answer_ also moves standard
    // input. RewindAnswer relies on this.
    dup2(answer_, STDIN_FILENO);
    dup2(console, STDOUT_FILENO);
    close(console);
    std::filesystem::current_path(Folder().Path());
  }
  ~ConsoleRedirection() {
    dup2(savedInput_, STDIN_FILENO);
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedInput_);
    close(savedOutput_);
    close(answer_);
    std::filesystem::current_path(savedFolder_);
  }
  ConsoleRedirection(const ConsoleRedirection&) = delete;
  ConsoleRedirection& operator=(const ConsoleRedirection&) = delete;

  void RewindAnswer() const { lseek(answer_, 0, SEEK_SET); }

private:
  std::filesystem::path savedFolder_;
  int savedInput_;
  int savedOutput_;
  int answer_ = -1;
};

void BM_RunProgram(benchmark::State& state, const char* inputName, const char* answer) {
  std::filesystem::copy_file(Folder().File(inputName), Folder().File("vstup.txt"),
                             std::filesystem::copy_options::overwrite_existing);
  std::int32_t status = 0;
  {
    // Built before the loop and destroyed right after it, so neither step is timed and standard
    // output is restored before the benchmark's result is reported.
    ConsoleRedirection console(answer);
    for (auto _ : state) {
      // Without this, a run would begin where the one before stopped reading the answer.
      console.RewindAnswer();
      // OR keeps any non-zero status: 0, 2 and 0 combine to 2, so one failed run is enough to mark
      // the benchmark.
      status |= RunProgram();
    }
  }
  if (status != 0) {
    state.SkipWithError("a run ended with a failure");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(InputBytes));
}
BENCHMARK_CAPTURE(BM_RunProgram, text_to_notes, "text.txt", "DO M\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunProgram, morse_to_text, "morse.txt", "Z M\n")
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
