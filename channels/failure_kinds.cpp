/*
 * Finds the words of a failure's kind and fills them in. The kinds' words lie one after another in
 * one constant text, in the order of the enumeration, so a kind's number says how many to step
 * over. The values lie in one string in the same way, each closed by a NUL. Text() joins both:
 * kind first, then frame, then the place in front if the words do not show it.
 */
#include "channels/failure_kinds.h"

#include <cstring>

namespace {

// One text, the kinds' words apart by NUL bytes: no table of pointers.
constexpr char Words[] =
#define MORSENOTES_KIND(name, words) words "\0"
    MORSENOTES_FAILURES(MORSENOTES_KIND)
#undef MORSENOTES_KIND
    ;

// Goes through the words once and does not look again at what it has put in, so a value such as
// "%2" stays as it is. A percent sign before anything but 1 to 4, N or R is copied.
std::string Filled(std::string_view words, const Failure& failure, std::string_view inner) {
  std::string text;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const char mark = k + 1 < words.size() && words[k] == '%' ? words[k + 1] : '\0';
    const auto value = static_cast<std::size_t>(mark - '1');
    if (mark >= '1' && mark <= '4') {
      text.append(failure.Value(value));
    } else if (mark == 'N') {
      text.append(PlaceNumberText(failure.place));
    } else if (mark == 'R') {
      text.append(inner);
    } else {
      text.push_back(words[k]);
      continue;
    }
    ++k;
  }
  return text;
}

} // namespace

Failure::Failure(Fault failureKind, std::initializer_list<std::string_view> failureValues,
                 FailurePlace failurePlace, Fault failureFrame)
    : kind(failureKind), place(failurePlace), frame(failureFrame) {
  for (std::string_view value : failureValues) {
    AddValue(value);
  }
}

std::string_view Failure::Value(std::size_t k) const {
  std::size_t start = 0;
  for (; k > 0 && start < values.size(); --k) {
    // A NUL is found each time because AddValue closes each value with one; without it, npos + 1
    // would start over at 0.
    start = values.find('\0', start) + 1;
  }
  return start < values.size()
             ? std::string_view(values).substr(start, values.find('\0', start) - start)
             : std::string_view();
}

void Failure::AddValue(std::string_view value) { values.append(value).push_back('\0'); }

std::string_view WordsOf(Fault kind) {
  const char* words = Words;
  for (auto k = static_cast<std::size_t>(kind); k > 0; --k) {
    words += std::strlen(words) + 1;
  }
  return words;
}

std::string PlaceNumberText(const FailurePlace& place) {
  if (place.kind != FailurePlace::Kind::Time) {
    return std::to_string(place.number);
  }
  const std::uint64_t tenths = place.number % 600;
  std::string text = std::to_string(place.number / 600);
  // Seconds below 10 get a 0 in front: 605 leaves 5 tenths and gives "1:00.5".
  text.append(tenths < 100 ? ":0" : ":").append(std::to_string(tenths / 10));
  text.append(".").append(std::to_string(tenths % 10));
  return text;
}

std::string PlaceText(const FailurePlace& place) {
  std::string text = place.kind == FailurePlace::Kind::Line  ? "line "
                     : place.kind == FailurePlace::Kind::Bar ? "bar "
                                                             : "";
  text.append(PlaceNumberText(place));
  if (place.note != 0) {
    text.append(", note ").append(std::to_string(place.note));
  }
  return text;
}

std::string Failure::Text() const {
  const std::string_view words = frame == Fault::None ? WordsOf(kind) : WordsOf(frame);
  std::string text = Filled(words, *this, Filled(WordsOf(kind), *this, {}));
  if (place.kind != FailurePlace::Kind::None && words.find("%N") == std::string_view::npos) {
    text.insert(0, PlaceText(place) + ": ");
  }
  return text;
}
