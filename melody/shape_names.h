#pragma once

// The names that a picture gives the shapes it draws, one for each shape at
// each scale, numbered in the order of their first use. The names of the
// last scale asked for are kept by shape too, so that the usual look-up,
// a note at the staff's scale, needs no search.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ShapeNames {
public:
  using Key = std::pair<std::size_t, double>;

  // The name of the shape at that scale, `prefix` and its number; `added`
  // tells that this is its first use.
  const std::string& Name(std::size_t shape, double scale, std::string_view prefix, bool& added) {
    added = false;
    if (scale == lastScale_ && shape < byShape_.size() && byShape_[shape] != nullptr) {
      return *byShape_[shape];
    }
    auto [place, inserted] = names_.try_emplace({shape, scale});
    if (inserted) {
      // Appended piece by piece: GCC 12 at -O3 warns falsely of an overlap
      // where a string is replaced or prefixed.
      place->second.append(prefix);
      place->second += std::to_string(names_.size());
      added = true;
    }
    if (scale != lastScale_) {
      lastScale_ = scale;
      byShape_.clear();
    }
    if (shape >= byShape_.size()) {
      byShape_.resize(shape + 1, nullptr);
    }
    byShape_[shape] = &place->second;
    return place->second;
  }

  const std::map<Key, std::string>& All() const { return names_; }

private:
  std::map<Key, std::string> names_;
  double lastScale_ = -1;
  std::vector<const std::string*> byShape_;
};
