#include "channels/failure_kinds.h"

#include <array>

namespace {

constexpr std::array<std::string_view, FailKindCount> Words{
#define MORSENOTES_KIND(name, words) words,
    MORSENOTES_FAILURES(MORSENOTES_KIND)
#undef MORSENOTES_KIND
};

std::string Filled(std::string_view words, const Failure& failure, std::string_view inner) {
  std::string text;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const char mark = k + 1 < words.size() && words[k] == '%' ? words[k + 1] : '\0';
    const auto value = static_cast<std::size_t>(mark - '1');
    if (mark >= '1' && mark <= '4') {
      text.append(value < failure.values.size() ? failure.values[value] : std::string());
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

std::string_view WordsOf(Fault kind) { return Words[static_cast<std::size_t>(kind)]; }

std::string PlaceNumberText(const FailurePlace& place) {
  if (place.kind != FailurePlace::Kind::Time) {
    return std::to_string(place.number);
  }
  const std::uint64_t seconds = place.number / 10 % 60;
  return std::to_string(place.number / 600) + ":" + (seconds < 10 ? "0" : "") +
         std::to_string(seconds) + "." + std::to_string(place.number % 10);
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
