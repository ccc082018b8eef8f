// The per-byte paths of a conversion, each alone, over 1 MiB inputs of the
// benchmark's generator in a temporary folder, and whole runs in process.

#include "bench/bench_input.h"
#include "channels/check_io.h"
#include "channels/text_channel.h"
#include "conversion/decoder.h"
#include "conversion/driver.h"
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
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t InputBytes = 1024 * 1024;
constexpr std::uint64_t Seed = 1;
constexpr std::size_t SampleWords = 4096;
// The output file is started anew after this much, to keep it small.
constexpr std::uint64_t OutputLimit = 64 * 1024 * 1024;

class BenchFolder {
public:
  BenchFolder() {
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
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      throw std::runtime_error("cannot write a benchmark input");
    }
  }

  std::filesystem::path path_;
};

const BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// The bytes of the file that the channel has handed out so far.
std::uint64_t TakenBytes(const TextChannel& channel) {
  off_t delivered = lseek(static_cast<int>(channel.handle), 0, SEEK_CUR);
  return static_cast<std::uint64_t>(delivered) - (channel.end - channel.position);
}

void OpenInput(TextChannel& channel, const std::string& path) {
  ResetChannels();
  BindName(channel, path);
  OpenForReading(channel);
  CheckIo();
}

// Starts the input again from its first byte, once it has all been read.
void Rewind(TextChannel& channel, std::uint64_t& bytesRead) {
  bytesRead += InputBytes;
  CloseChannel(channel);
  OpenForReading(channel);
  CheckIo();
}

void FinishInput(benchmark::State& state, TextChannel& channel, std::uint64_t bytesRead) {
  bytesRead += TakenBytes(channel);
  CloseChannel(channel);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytesRead));
}

void OpenOutput() {
  BindName(OutputFile, Folder().File("output.rtf"));
  CreateForWriting(OutputFile);
  CheckIo();
}

void RestartOutputIfLarge(std::uint64_t& bytesWritten) {
  if (bytesWritten > OutputLimit) {
    CloseChannel(OutputFile);
    OpenOutput();
    bytesWritten = 0;
  }
}

void WriteStatement(std::string_view text) {
  PutText(OutputFile, text);
  EndStatement(OutputFile);
  CheckIo();
}

void WriteStatement(char byte) {
  PutChar(OutputFile, byte);
  EndStatement(OutputFile);
  CheckIo();
}

struct TextWord {
  WordCharBuffer chars;
  std::int32_t length;
};

struct MorseWord {
  WordKeyList keys;
  std::int32_t length;
};

std::vector<TextWord> SampleTextWords() {
  OpenInput(InputFile, Folder().File("text.txt"));
  std::vector<TextWord> words;
  while (words.size() < SampleWords && ReadTextWord(WordChars)) {
    words.push_back({WordChars, WordLength});
  }
  CloseChannel(InputFile);
  return words;
}

std::vector<MorseWord> SampleMorseWords() {
  OpenInput(InputFile, Folder().File("morse.txt"));
  std::vector<MorseWord> words;
  while (words.size() < SampleWords && ReadMorseWord(WordKeys)) {
    words.push_back({WordKeys, WordLength});
  }
  CloseChannel(InputFile);
  return words;
}

std::vector<MorseToken> TokensOf(const TextWord& word) {
  WordLength = word.length;
  TextWordToMorse(word.chars, WordTokens);
  return {WordTokens.begin(), WordTokens.begin() + word.length};
}

// The Morse tokens of the sample words, in order.
std::vector<MorseToken> SampleTokens() {
  std::vector<MorseToken> tokens;
  for (const TextWord& word : SampleTextWords()) {
    std::vector<MorseToken> wordTokens = TokensOf(word);
    tokens.insert(tokens.end(), wordTokens.begin(), wordTokens.end());
  }
  return tokens;
}

// The notes of each sample word, token by token.
std::vector<std::vector<MorseToken>> SampleNotes() {
  std::vector<std::vector<MorseToken>> notesOfWords;
  for (const TextWord& word : SampleTextWords()) {
    std::vector<MorseToken> notes;
    for (const MorseToken& token : TokensOf(word)) {
      notes.push_back(MorseToNotes(token));
    }
    notesOfWords.push_back(std::move(notes));
  }
  return notesOfWords;
}

// A token's notes and the "/" after them; returns the count of bytes.
std::uint64_t WriteNotesOfToken(const MorseToken& notes) {
  WriteStatement(notes.View());
  WriteStatement('/');
  return notes.Size() + 1;
}

// Each token's notes, then the "/" that ends the word; returns the count of
// bytes written.
std::uint64_t WriteNotesOfWord(std::span<const MorseToken> notesOfTokens) {
  std::uint64_t written = 1;
  for (const MorseToken& notes : notesOfTokens) {
    written += WriteNotesOfToken(notes);
  }
  WriteStatement('/');
  return written;
}

std::uint64_t ConvertAndWriteTextWord() {
  TextWordToMorse(WordChars, WordTokens);
  std::uint64_t written = 1;
  for (std::size_t k = 0; k < static_cast<std::size_t>(WordLength); ++k) {
    written += WriteNotesOfToken(MorseToNotes(WordTokens[k]));
  }
  WriteStatement('/');
  return written;
}

void BM_FetchChar(benchmark::State& state) {
  TextChannel channel;
  OpenInput(channel, Folder().File("text.txt"));
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    FetchedChar fetched = FetchChar(channel);
    if (fetched.atEnd) {
      Rewind(channel, bytesRead);
    }
    benchmark::DoNotOptimize(fetched);
  }
  FinishInput(state, channel, bytesRead);
}
BENCHMARK(BM_FetchChar);

void BM_ReadInputChar(benchmark::State& state) {
  OpenInput(InputFile, Folder().File("text.txt"));
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    FetchedChar fetched = ReadInputChar();
    if (fetched.atEnd) {
      Rewind(InputFile, bytesRead);
    }
    benchmark::DoNotOptimize(fetched);
  }
  FinishInput(state, InputFile, bytesRead);
}
BENCHMARK(BM_ReadInputChar);

void BM_ReadTextWord(benchmark::State& state) {
  OpenInput(InputFile, Folder().File("text.txt"));
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    if (!ReadTextWord(WordChars) || InputAtEnd()) {
      Rewind(InputFile, bytesRead);
    }
  }
  FinishInput(state, InputFile, bytesRead);
}
BENCHMARK(BM_ReadTextWord);

void BM_TextWordToMorse(benchmark::State& state) {
  std::vector<TextWord> words = SampleTextWords();
  std::size_t next = 0;
  for (auto _ : state) {
    const TextWord& word = words[next];
    next = (next + 1) % words.size();
    WordLength = word.length;
    TextWordToMorse(word.chars, WordTokens);
    benchmark::DoNotOptimize(WordTokens);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextWordToMorse);

void BM_MorseToNotes(benchmark::State& state) {
  std::vector<MorseToken> tokens = SampleTokens();
  std::size_t next = 0;
  for (auto _ : state) {
    MorseToken notes = MorseToNotes(tokens[next]);
    next = (next + 1) % tokens.size();
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorseToNotes);

// The statements that write the notes of one word.
void BM_WriteNotesOfWord(benchmark::State& state) {
  std::vector<std::vector<MorseToken>> words = SampleNotes();
  ResetChannels();
  OpenOutput();
  std::size_t next = 0;
  std::uint64_t bytesWritten = 0;
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::uint64_t written = WriteNotesOfWord(words[next]);
    next = (next + 1) % words.size();
    bytesWritten += written;
    total += written;
    RestartOutputIfLarge(bytesWritten);
  }
  CloseChannel(OutputFile);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_WriteNotesOfWord);

// A word read, converted and written as the text-to-notes loop does.
void BM_TextWordToNotes(benchmark::State& state) {
  OpenInput(InputFile, Folder().File("text.txt"));
  OpenOutput();
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  for (auto _ : state) {
    if (!ReadTextWord(WordChars)) {
      Rewind(InputFile, bytesRead);
      continue;
    }
    bytesWritten += ConvertAndWriteTextWord();
    RestartOutputIfLarge(bytesWritten);
    if (InputAtEnd()) {
      Rewind(InputFile, bytesRead);
    }
  }
  CloseChannel(OutputFile);
  FinishInput(state, InputFile, bytesRead);
}
BENCHMARK(BM_TextWordToNotes);

void BM_ReadMorseWord(benchmark::State& state) {
  OpenInput(InputFile, Folder().File("morse.txt"));
  std::uint64_t bytesRead = 0;
  for (auto _ : state) {
    if (!ReadMorseWord(WordKeys) || InputAtEnd()) {
      Rewind(InputFile, bytesRead);
    }
  }
  FinishInput(state, InputFile, bytesRead);
}
BENCHMARK(BM_ReadMorseWord);

void BM_MorseWordToText(benchmark::State& state) {
  std::vector<MorseWord> words = SampleMorseWords();
  std::size_t next = 0;
  for (auto _ : state) {
    const MorseWord& word = words[next];
    next = (next + 1) % words.size();
    WordLength = word.length;
    MorseWordToText(word.keys, WordText);
    benchmark::DoNotOptimize(WordText);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorseWordToText);

// A word read, decoded and written, each character a statement of its own
// and the blank after it one more, as the Morse-to-text loop does.
void BM_MorseWordToTextWritten(benchmark::State& state) {
  OpenInput(InputFile, Folder().File("morse.txt"));
  OpenOutput();
  CapitalNext = true;
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  for (auto _ : state) {
    if (!ReadMorseWord(WordKeys)) {
      Rewind(InputFile, bytesRead);
      continue;
    }
    MorseWordToText(WordKeys, WordText);
    for (std::size_t k = 0; k < static_cast<std::size_t>(WordLength); ++k) {
      WriteStatement(WordText[k]);
    }
    WriteStatement(' ');
    bytesWritten += static_cast<std::uint64_t>(WordLength) + 1;
    RestartOutputIfLarge(bytesWritten);
    if (InputAtEnd()) {
      Rewind(InputFile, bytesRead);
    }
  }
  CloseChannel(OutputFile);
  FinishInput(state, InputFile, bytesRead);
}
BENCHMARK(BM_MorseWordToTextWritten);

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
    std::cout.flush();
    std::fflush(stdout);
    std::string answerPath = Folder().File("answer.txt");
    WriteAnswer(answerPath, answer);
    answer_ = OpenOrThrow(answerPath, O_RDONLY);
    int console = OpenOrThrow(Folder().File("console.txt"), O_WRONLY | O_CREAT | O_TRUNC);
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
    ConsoleRedirection console(answer);
    for (auto _ : state) {
      console.RewindAnswer();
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
