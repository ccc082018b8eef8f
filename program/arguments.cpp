/*
 * Turns the command line into a run request, a call for help or version, or one described problem.
 * getopt_long reads the words against a table built at compile time, and Take gathers each result
 * in a Given without judging how options fit together. Only then does ParseArguments apply its
 * rules, the first that fails giving the answer, and RequestOf converts the values relying on
 * those checks. The parse shares getopt's globals optind, optarg and optopt, so each result must
 * be taken in before the next call.
 */
#include "program/arguments.h"

#include "channels/failure_line.h"
#include "conversion/alphabet.h"
#include "inputs/morse_notation.h"
#include "outputs/output_table.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The long-only options get codes above every character; each further
// output of the table takes the code of its row from FirstFurtherOutput on.
enum OptionCode : int {
  // Options with a short form use their letter as the code, so "-i" and "--input" reach Take as
  // the same value.
  Input = 'i',
  Output = 'o',
  Help = 'h',
  Version = 'V',
  ToNotes = 256,
  ToText,
  Tempo,
  Instrument,
  Title,
  Notation,
  Alphabet,
  Plain,
  Check,
  // Must stay last: the table's rows count up from here, 265 for row 0 and 266 for row 1, so an
  // enumerator added after it would share a code with a row.
  FirstFurtherOutput,
};

constexpr int FurtherOutputCode(std::size_t row) {
  return FirstFurtherOutput + static_cast<int>(row);
}

constexpr bool IsFurtherOutput(int code) {
  return code >= FirstFurtherOutput && code < FurtherOutputCode(FurtherOutputs.size());
}

// Only for a code that IsFurtherOutput accepts; a smaller one would wrap round to a huge index.
constexpr std::size_t RowOf(int code) {
  return static_cast<std::size_t>(code - FirstFurtherOutput);
}

// The leading colon makes getopt_long return ':' for a missing value instead of '?', which
// RefusalProblem relies on to tell the two apart. A colon after a letter means that the option
// takes a value.
constexpr const char* ShortOptions = ":i:o:hV";

// Which direction an option belongs to; both for the files.
enum class Belongs { Both, ToNotes, ToText };

// A new option needs a code, a row in one of the two tables below and a case in Take.
struct OptionRow {
  const char* name;
  int hasArgument;
  OptionCode code;
  Belongs belongs;
};

// In the order of the usage text: these, the further outputs, then the rest.
constexpr std::array<OptionRow, 4> LeadingOptions{{
    {"to-notes", no_argument, ToNotes, Belongs::Both},
    {"to-text", no_argument, ToText, Belongs::Both},
    {"input", required_argument, Input, Belongs::Both},
    {"output", required_argument, Output, Belongs::Both},
}};
constexpr std::array<OptionRow, 9> TrailingOptions{{
    {"tempo", required_argument, Tempo, Belongs::ToNotes},
    {"instrument", required_argument, Instrument, Belongs::ToNotes},
    {"title", required_argument, Title, Belongs::ToNotes},
    {"notation", required_argument, Notation, Belongs::Both},
    {"alphabet", required_argument, Alphabet, Belongs::Both},
    {"plain", no_argument, Plain, Belongs::ToText},
    {"check", no_argument, Check, Belongs::ToText},
    {"help", no_argument, Help, Belongs::Both},
    {"version", no_argument, Version, Belongs::Both},
}};

// The table as getopt_long takes it, ended by a row of zeros.
constexpr auto LongOptions = [] {
  std::array<option, LeadingOptions.size() + FurtherOutputs.size() + TrailingOptions.size() + 1>
      options{};
  std::size_t next = 0;
  for (const OptionRow& row : LeadingOptions) {
    // With a null flag pointer getopt_long returns the row's code instead of storing it somewhere.
    options[next++] = {row.name, row.hasArgument, nullptr, row.code};
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    // getopt_long reads a name up to its null character, so the option text in the table of
    // further outputs must end in one.
    options[next++] = {FurtherOutputs[row].option.data(), required_argument, nullptr,
                       FurtherOutputCode(row)};
  }
  for (const OptionRow& row : TrailingOptions) {
    options[next++] = {row.name, row.hasArgument, nullptr, row.code};
  }
  options[next] = {nullptr, 0, nullptr, 0};
  return options;
}();

// The values that a whole-number option takes, both ends included.
struct NumberRange {
  int lowest;
  int highest;
};

constexpr NumberRange TempoRange{20, 400};
constexpr NumberRange InstrumentRange{1, 128};

// Gives nothing when the code has no row here, so that DirectionOf can go on to the next table.
template <std::size_t Count>
std::optional<Belongs> BelongsIn(const std::array<OptionRow, Count>& rows, int code) {
  const auto* row = std::find_if(rows.begin(), rows.end(),
                                 [code](const OptionRow& option) { return option.code == code; });
  return row == rows.end() ? std::nullopt : std::optional<Belongs>(row->belongs);
}

// A further output fits both directions when its row says withText, else only the one to notes. A
// code found in no table counts as Both, which never clashes with a direction.
Belongs DirectionOf(int code) {
  if (IsFurtherOutput(code)) {
    return FurtherOutputs[RowOf(code)].withText ? Belongs::Both : Belongs::ToNotes;
  }
  return BelongsIn(LeadingOptions, code)
      .value_or(BelongsIn(TrailingOptions, code).value_or(Belongs::Both));
}

// The search goes by code, so an option given as "-i" is named "--input" in a problem. The null
// check passes over the closing row of zeros.
std::string LongName(int code) {
  for (const option& entry : LongOptions) {
    if (entry.name != nullptr && entry.val == code) {
      return std::string("--") + entry.name;
    }
  }
  return {};
}

// Quoted as the failure lines show names: nothing in it reaches the
// terminal as a command.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(ShownAsText(text)).push_back('\'');
  return quoted;
}

// What getopt_long refused in a long option, "--name" or "--name=value",
// told from the table itself, so that the words do not depend on the C
// library's own.
Failure LongOptionProblem(std::string_view written) {
  // Starts after the two dashes: in "--tempo=90" the '=' is at 7, so 5 characters are taken,
  // "tempo". Without '=' the count is huge and substr stops at the end of the word.
  std::string_view name = written.substr(2, written.find('=') - 2);
  bool withValue = written.find('=') != std::string_view::npos;
  // getopt_long accepts shortened names, so every name that starts with the given one is gathered:
  // "--to" fits at least to-notes and to-text and is ambiguous.
  std::vector<const option*> matches;
  for (const option& entry : LongOptions) {
    if (entry.name == nullptr) {
      continue;
    }
    std::string_view candidate = entry.name;
    if (candidate == name) {
      // A name written in full wins over longer names that start with it, so those gathered so far
      // are dropped.
      matches.assign(1, &entry);
      break;
    }
    if (candidate.starts_with(name)) {
      matches.push_back(&entry);
    }
  }
  std::string shown = Quoted(written.substr(0, written.find('=')));
  if (matches.empty()) {
    return {Fault::UnknownOption, {shown}};
  }
  if (matches.size() > 1) {
    return {Fault::AmbiguousOption, {shown}};
  }
  // With one match left, the name itself was understood and only the value can be at fault. The
  // option is shown by its full name even if it was shortened.
  std::string full = Quoted(std::string("--") + matches[0]->name);
  if (withValue && matches[0]->has_arg == no_argument) {
    return {Fault::OptionTakesNoValue, {full}};
  }
  return {Fault::OptionNeedsValue, {full}};
}

// The bounds matter: strchr would find the closing null for 0, and it narrows its argument to a
// character, so that 361 would pass for 'i', which is 105.
bool IsShortOption(int code) {
  return code > 0 && code < 256 && std::strchr(ShortOptions + 1, code) != nullptr;
}

// A refusal of getopt_long: `code` is ':' for a missing value, '?' for the
// rest. A short option is known by the character that getopt_long names;
// a long one by the word it has just passed.
Failure RefusalProblem(int code, char** argv) {
  // A bad letter inside a group is settled before looking at argv: in "--plain -xh" optind has not
  // yet moved past "-xh" when 'x' is refused, so the word before it is "--plain". The
  // IsShortOption test keeps "--help=x" out of this branch, since that leaves 'h' in optopt.
  bool unknownShort = code == '?' && optopt > 0 && optopt < 256 && !IsShortOption(optopt);
  std::string_view passed = optind > 0 ? argv[optind - 1] : "";
  if (!unknownShort && passed.starts_with("--")) {
    return LongOptionProblem(passed);
  }
  std::string shown = Quoted(std::string("-") + static_cast<char>(optopt));
  return {code == ':' ? Fault::OptionNeedsValue : Fault::UnknownOption, {shown}};
}

// Takes digits only, so a sign, a space or an empty text gives nothing, while leading zeros pass:
// "0090" is 90.
std::optional<int> ParseWholeNumber(std::string_view text, NumberRange range) {
  if (text.empty() || !std::all_of(text.begin(), text.end(),
                                   [](char digit) { return digit >= '0' && digit <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  for (char digit : text) {
    // Held at one above the highest value, so that no length of digits overflows and a number once
    // too large stays so. For a tempo, "9999" goes 9, 99, 401, 401 and is refused.
    value = std::min(value * 10 + (digit - '0'), range.highest + 1);
  }
  if (value < range.lowest || value > range.highest) {
    return std::nullopt;
  }
  return value;
}

// An option not given is no problem. As in the other checks here, a Failure of kind None means
// that all is well.
Failure ProblemWithNumber(std::string_view option, const std::optional<std::string>& value,
                          NumberRange range) {
  if (!value || ParseWholeNumber(*value, range)) {
    return {};
  }
  return {Fault::OptionNumber,
          {Quoted(option), std::to_string(range.lowest), std::to_string(range.highest),
           Quoted(*value)}};
}

// A word of a few that an option takes, written out whole.
template <std::size_t Count>
Failure ProblemWithChoice(std::string_view option, const std::optional<std::string>& value,
                          const std::array<std::string_view, Count>& names) {
  if (!value || std::find(names.begin(), names.end(), *value) != names.end()) {
    return {};
  }
  std::string choices;
  for (std::size_t k = 0; k < Count; ++k) {
    // Three names a, b and c are joined as "a, b or c".
    choices.append(k == 0 ? "" : k + 1 == Count ? " or " : ", ").append(names[k]);
  }
  return {Fault::OptionChoice, {Quoted(option), choices, Quoted(*value)}};
}

// Everything given, as getopt_long hands it over, before any rule between
// the options is applied.
struct Given {
  // The first of the two given stands, and it outranks every refusal.
  std::optional<ParsedArguments::Outcome> helpOrVersion;
  Failure firstRefusal;
  bool toNotes = false;
  bool toText = false;
  // The options other than a direction, each once, in the order first given.
  std::vector<int> options;
  // Kept optional so that an option not given differs from one given an empty value.
  std::optional<std::string> input;
  std::optional<std::string> output;
  // By the rows of the table of further outputs.
  std::array<std::optional<std::string>, FurtherOutputs.size()> further;
  std::optional<std::string> tempo;
  std::optional<std::string> instrument;
  std::optional<std::string> title;
  std::optional<std::string> notation;
  std::optional<std::string> alphabet;
  bool plain = false;
  bool check = false;
};

// Must run right after the getopt_long call that gave `code`, because the next call overwrites
// optarg, optopt and optind.
void Take(Given& given, int code, char** argv) {
  if (code == Help || code == Version) {
    if (!given.helpOrVersion) {
      given.helpOrVersion =
          code == Help ? ParsedArguments::Outcome::Help : ParsedArguments::Outcome::Version;
    }
    return;
  }
  if (code == ':' || code == '?') {
    if (given.firstRefusal.kind == Fault::None) {
      given.firstRefusal = RefusalProblem(code, argv);
    }
    return;
  }
  if (code == ToNotes || code == ToText) {
    (code == ToNotes ? given.toNotes : given.toText) = true;
    return;
  }
  // A repeated option keeps its first place in the list, while the switch below lets its last
  // value win.
  if (std::find(given.options.begin(), given.options.end(), code) == given.options.end()) {
    given.options.push_back(code);
  }
  switch (code) {
  case Input:
    given.input = optarg;
    break;
  case Output:
    given.output = optarg;
    break;
  case Tempo:
    given.tempo = optarg;
    break;
  case Instrument:
    given.instrument = optarg;
    break;
  case Title:
    given.title = optarg;
    break;
  case Notation:
    given.notation = optarg;
    break;
  case Alphabet:
    given.alphabet = optarg;
    break;
  case Plain:
    given.plain = true;
    break;
  case Check:
    given.check = true;
    break;
  // Every code without a case above is taken for a further output, so an option added without its
  // own case would index this array wrongly.
  default:
    given.further[RowOf(code)] = optarg;
    break;
  }
}

// With no direction given, at least one other option must be, because front() needs an element;
// ParseArguments returns earlier when there is none.
Failure ProblemWithDirection(const Given& given) {
  if (given.toNotes && given.toText) {
    return {Fault::BothDirections};
  }
  if (!given.toNotes && !given.toText) {
    return {Fault::OptionNeedsDirection, {Quoted(LongName(given.options.front()))}};
  }
  // Options that belong to Both never equal this. With --to-notes, a given --plain is the kind
  // caught here, and the first such option in the order given is the one reported.
  Belongs wrong = given.toNotes ? Belongs::ToText : Belongs::ToNotes;
  for (int code : given.options) {
    if (DirectionOf(code) == wrong) {
      return {Fault::OptionOtherDirection,
              {Quoted(LongName(code)), given.toNotes ? "--to-text" : "--to-notes",
               given.toNotes ? "--to-notes" : "--to-text"}};
    }
  }
  return {};
}

// An empty name, as an unset variable of a script gives, names no file:
// without this check it would mean the console.
Failure ProblemWithEmptyNames(const Given& given) {
  if (given.input && given.input->empty()) {
    return {Fault::EmptyName, {"-i"}};
  }
  if (given.output && given.output->empty()) {
    return {Fault::EmptyName, {"-o"}};
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (given.further[row] && given.further[row]->empty()) {
      return {Fault::EmptyName, {LongName(FurtherOutputCode(row))}};
    }
  }
  return {};
}

// Reports one problem at a time: each later check runs only while none has been found, so it
// cannot overwrite an earlier one.
Failure ProblemWithValues(const Given& given) {
  if (Failure problem = ProblemWithEmptyNames(given); problem.kind != Fault::None) {
    return problem;
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    const std::optional<std::string>& name = given.further[row];
    // The name of the standard stream is refused for further outputs only; --input and --output
    // may carry it past this point.
    if (name && *name == StandardStreamName) {
      return {Fault::OptionNeedsFile, {Quoted(LongName(FurtherOutputCode(row)))}};
    }
  }
  Failure problem = ProblemWithNumber("--tempo", given.tempo, TempoRange);
  if (problem.kind == Fault::None) {
    problem = ProblemWithNumber("--instrument", given.instrument, InstrumentRange);
  }
  if (problem.kind == Fault::None) {
    problem = ProblemWithChoice("--notation", given.notation, MorseNotationNames);
  }
  if (problem.kind == Fault::None) {
    problem = ProblemWithChoice("--alphabet", given.alphabet, AlphabetNames);
  }
  return problem;
}

// Call only after ProblemWithDirection and ProblemWithValues found nothing: exactly one direction
// is then set and the values parse. What was not given keeps the default of RunRequest, apart from
// the output under --plain and the title, which becomes empty.
RunRequest RequestOf(const Given& given) {
  RunRequest request;
  request.direction = given.toNotes ? Direction::ToMorse : Direction::FromMorse;
  request.input = given.input.value_or(request.input);
  // Plain text goes to standard output unless told otherwise.
  request.output =
      given.output.value_or(given.plain ? std::string(StandardStreamName) : request.output);
  request.further = given.further;
  if (given.tempo) {
    // The dereference rests on ProblemWithNumber having parsed the same text with the same range,
    // so a change of range must reach both.
    request.heading.tempo = *ParseWholeNumber(*given.tempo, TempoRange);
  }
  if (given.instrument) {
    request.heading.instrument = *ParseWholeNumber(*given.instrument, InstrumentRange);
  }
  request.heading.title = given.title.value_or("");
  if (given.notation) {
    request.notation = MorseNotationNamed(*given.notation);
  }
  if (given.alphabet) {
    // Relies on the earlier check against AlphabetNames: each name listed there must be known to
    // AlphabetNamed.
    request.alphabet = *AlphabetNamed(*given.alphabet);
  }
  request.plain = given.plain;
  request.check = given.check;
  return request;
}

ParsedArguments Wrong(Failure problem) {
  ParsedArguments parsed;
  parsed.outcome = ParsedArguments::Outcome::Wrong;
  parsed.problem = std::move(problem);
  return parsed;
}

} // namespace

// The order of the checks decides which answer a faulty line gets: help or version, the first
// refused option, a stray word, the direction, then the values.
ParsedArguments ParseArguments(int argc, char** argv) {
  Given given;
  // 0 starts getopt_long afresh, for a second parse in one process.
  optind = 0;
  // Silences getopt_long's own messages; RefusalProblem words the refusals instead.
  opterr = 0;
  for (int code;
       (code = getopt_long(argc, argv, ShortOptions, LongOptions.data(), nullptr)) != -1;) {
    // The loop goes on after a refusal, so a --help that follows an unknown option is still
    // honoured.
    Take(given, code, argv);
  }
  if (given.helpOrVersion) {
    ParsedArguments parsed;
    parsed.outcome = *given.helpOrVersion;
    return parsed;
  }
  if (given.firstRefusal.kind != Fault::None) {
    return Wrong(given.firstRefusal);
  }
  if (optind < argc) {
    return Wrong({Fault::UnexpectedArgument, {Quoted(argv[optind])}});
  }
  // Nothing was given at all. This must come before ProblemWithDirection, and it leaves the
  // outcome at its default just as a successful parse does, with the request untouched.
  if (!given.toNotes && !given.toText && given.options.empty()) {
    return {};
  }
  if (Failure problem = ProblemWithDirection(given); problem.kind != Fault::None) {
    return Wrong(problem);
  }
  if (Failure problem = ProblemWithValues(given); problem.kind != Fault::None) {
    return Wrong(problem);
  }
  ParsedArguments parsed;
  parsed.request = RequestOf(given);
  return parsed;
}
