// The argument reader alone: the fuzzer's bytes, cut at each NUL byte, are
// the arguments after the program's name. Nothing runs and no file is
// opened. A refusal must say what is wrong on one line; an accepted set
// must be a run request that names only files that the arguments named.

#include "fuzz/fuzz_entry.h"
#include "program/arguments.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "arguments fuzzer: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::vector<std::string> WordsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"morsenotes"};
  std::string word;
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[k]);
    }
  }
  words.push_back(word);
  return words;
}

// Named by a word on its own, after "=", or glued to a short option.
bool Named(std::string_view name, const std::vector<std::string>& words) {
  for (std::string_view word : words) {
    std::size_t equals = word.find('=');
    if (word == name || (equals != std::string_view::npos && word.substr(equals + 1) == name) ||
        (word.size() > 2 && word[0] == '-' && word[1] != '-' && word.ends_with(name))) {
      return true;
    }
  }
  return false;
}

void RequireNamed(std::string_view name, std::string_view fallback,
                  const std::vector<std::string>& words) {
  if (name != fallback && !Named(name, words)) {
    Fail("a file that no argument names", name);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> given = WordsOf(data, size);
  std::vector<std::string> words = given;
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  ParsedArguments parsed = ParseArguments(static_cast<int>(words.size()), argv.data());
  switch (parsed.outcome) {
  case ParsedArguments::Outcome::Wrong: {
    const std::string problem = parsed.problem.Text();
    if (problem.empty() || problem.find('\n') != std::string::npos) {
      Fail("a refusal that is not one line", problem);
    }
    break;
  }
  case ParsedArguments::Outcome::Run: {
    const RunRequest& request = parsed.request;
    RequireNamed(request.input, "vstup.txt", given);
    RequireNamed(request.output, request.plain ? "-" : "vystup.rtf", given);
    for (const std::optional<std::string>& further : request.further) {
      if (further) {
        RequireNamed(*further, "", given);
      }
    }
    if (request.direction == Direction::Asked &&
        (request.input != "vstup.txt" || request.output != "vystup.rtf")) {
      Fail("the dialogue with other files", request.input + " " + request.output);
    }
    break;
  }
  case ParsedArguments::Outcome::Help:
  case ParsedArguments::Outcome::Version:
    break;
  }
  return 0;
}
