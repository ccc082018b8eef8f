/*
 * Turns a text table into rule cases, stopping with an exception at the first piece it cannot
 * read. ReadRuleTable goes line by line and gathers a field's text over its continuation lines;
 * the field is decoded only when the next field, a blank line, a heading or the end of the table
 * closes it. Apply then picks the member by the field's key, and Value decodes the text. Names are
 * defined outside the cases and must stand before their first use, since they are looked up while
 * reading.
 */
#include "rule_table.h"

#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

namespace {

using Names = std::map<std::string, std::string>;

// Never returns, which is why HexDigit may end with it and Name may use its iterator right after
// the check.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// Small letters are no part of a name, so in "ABc" the name ends after "AB".
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

int HexDigit(char c, const std::string& where) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  Refuse(where, "not a hexadecimal digit");
}

// A quoted string from its opening quote on; `at` ends behind its closing
// quote.
std::string Quoted(std::string_view text, std::size_t& at, const std::string& where) {
  std::string bytes;
  // Stops on the closing quote. An escaped quote is consumed inside the loop together with its
  // backslash, so it does not end the string.
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    char c = text[at];
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    if (++at == text.size()) {
      Refuse(where, "an escape at the end");
    }
    switch (text[at]) {
    case 'r':
      bytes.push_back('\r');
      break;
    case 'n':
      bytes.push_back('\n');
      break;
    case 't':
      bytes.push_back('\t');
      break;
    case '"':
    case '\\':
      bytes.push_back(text[at]);
      break;
    case 'x':
      // Both digits must still lie inside the text. For "\xE9" they give 14 * 16 + 9 = 233.
      if (at + 2 >= text.size()) {
        Refuse(where, "a cut \\x escape");
      }
      bytes.push_back(
          static_cast<char>(HexDigit(text[at + 1], where) * 16 + HexDigit(text[at + 2], where)));
      // Leaves the position on the second digit; the loop's own step moves past it.
      at += 2;
      break;
    default:
      Refuse(where, "an unknown escape");
    }
  }
  if (at == text.size()) {
    Refuse(where, "an unclosed string");
  }
  ++at;
  return bytes;
}

// Takes the longest run of name characters. An empty run, as in "{3*}", is refused as well,
// because no name is ever stored empty.
std::string Name(std::string_view text, std::size_t& at, const Names& names,
                 const std::string& where) {
  std::size_t start = at;
  while (at < text.size() && IsNameChar(text[at])) {
    ++at;
  }
  auto found = names.find(std::string(text.substr(start, at - start)));
  if (found == names.end()) {
    Refuse(where, "an unknown name");
  }
  return found->second;
}

// Pieces side by side: "quoted", {N*"quoted"} or {N*NAME}, and NAME.
std::string Value(std::string_view text, const Names& names, const std::string& where) {
  // Pieces are joined without the spaces between them: {3*"ab"} "c" gives "abababc". A repeat with
  // no digits counts as 0 and adds nothing.
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == ' ') {
      ++at;
    } else if (c == '"') {
      bytes += Quoted(text, at, where);
    } else if (c == '{') {
      std::size_t count = 0;
      for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        count = count * 10 + static_cast<std::size_t>(text[at] - '0');
      }
      if (at == text.size() || text[at] != '*') {
        Refuse(where, "a repeat without its *");
      }
      ++at;
      const std::string unit = at < text.size() && text[at] == '"' ? Quoted(text, at, where)
                                                                   : Name(text, at, names, where);
      if (at == text.size() || text[at] != '}') {
        Refuse(where, "an unclosed repeat");
      }
      ++at;
      for (std::size_t k = 0; k < count; ++k) {
        bytes += unit;
      }
    } else if (IsNameChar(c)) {
      bytes += Name(text, at, names, where);
    } else {
      Refuse(where, "a value that cannot be read");
    }
  }
  return bytes;
}

void Apply(RuleCase& rule, const std::string& key, const std::string& text, const Names& names,
           const std::string& where) {
  if (key == "before vstup.txt") {
    rule.input = Value(text, names, where);
  } else if (key == "before vystup.rtf") {
    rule.oldOutput = Value(text, names, where);
  } else if (key == "stdin") {
    rule.answer = Value(text, names, where);
  } else if (key == "status") {
    rule.status = std::stoi(text);
  } else if (key == "stdout") {
    rule.console = Value(text, names, where);
  } else if (key == "after vystup.rtf") {
    // The bare word stands for no file at all, while a pair of quotes with nothing between them
    // stands for an empty file. A case without this field also expects no file.
    rule.output = text == "absent" ? std::nullopt : std::optional(Value(text, names, where));
  } else if (key == "runs") {
    rule.runs = std::stoi(text);
  } else {
    Refuse(where, "a field that the rule table does not take: " + key);
  }
}

} // namespace

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages.
void PrintTo(const RuleCase& rule, std::ostream* stream) { *stream << rule.name; }

std::vector<RuleCase> ReadRuleTable(const std::string& path) {
  std::ifstream table(path);
  if (!table) {
    throw std::runtime_error("cannot read " + path);
  }
  std::vector<RuleCase> cases;
  Names names;
  std::optional<RuleCase> open;
  std::string key;
  std::string value;
  // Where the open field began, so an error in a continuation line is reported at the field's
  // first line.
  std::string where;
  // An empty key means that no field is open. Clearing it keeps a blank line followed by a heading
  // from applying the same field twice.
  auto finishField = [&] {
    if (!key.empty()) {
      Apply(*open, key, value, names, where);
      key.clear();
    }
  };
  auto finishCase = [&] {
    if (open) {
      // The pending field must go into the case before the case is moved away.
      finishField();
      cases.push_back(std::move(*open));
      open.reset();
    }
  };
  std::string line;
  for (int number = 1; std::getline(table, line); ++number) {
    const std::string here = path + ":" + std::to_string(number);
    // Must be tested before the plain "#", which would match this line too and only close the
    // case.
    if (line.starts_with("### ")) {
      finishCase();
      open = RuleCase{};
      open->name = line.substr(4);
    } else if (line.starts_with("#")) {
      finishCase();
    } else if (!open) {
      const std::size_t equals = line.find(" = ");
      // Outside a case, lines that do not have this form are passed over as prose.
      if (equals != std::string::npos && !line.empty() && IsNameChar(line[0]) &&
          std::isupper(static_cast<unsigned char>(line[0]))) {
        names[line.substr(0, equals)] = Value(line.substr(equals + 3), names, here);
      }
    } else if (line.find_first_not_of(' ') == std::string::npos) {
      finishField();
    } else if (open->why.empty()) {
      // The first line with text after the heading is the reason for the case, even if it holds a
      // colon.
      open->why = line;
    } else if (line[0] == ' ' && !key.empty()) {
      // The joining space is skipped by Value when it falls between two pieces.
      value += " " + line.substr(line.find_first_not_of(' '));
    } else {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) {
        Refuse(here, "not a field");
      }
      finishField();
      key = line.substr(0, colon);
      // Skips the colon and the one character behind it. A line that ends at its colon starts an
      // empty value, which continuation lines may fill.
      value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
      where = here;
    }
  }
  // No heading follows the last case to close it.
  finishCase();
  return cases;
}
