/*
 * Passes the melody to each sink while holding eighths back in group_, because their beams and
 * stems depend on the whole group. A half note, words or a bar line ends the group before going
 * out itself, so the sinks receive everything in its original order. The bar flags decide when a
 * bar gets a rest and whether a line break or the end must first close one.
 */
#include "melody/melody_front_end.h"

#include "melody/note_letter.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace {

bool OwnStemDown(int degree) { return degree >= MiddleLineDegree; }

// The way of a group's stems, as engravers decide it: the note farthest
// from the middle line; where the farthest above and below tie, the
// majority of the notes off the middle line; where that ties too, down.
bool GroupStemDown(std::span<const MelodyNote> group) {
  int farthestAbove = 0;
  int farthestBelow = 0;
  int above = 0;
  int below = 0;
  for (const MelodyNote& note : group) {
    const int distance = note.degree - MiddleLineDegree;
    if (distance > 0) {
      ++above;
      farthestAbove = std::max(farthestAbove, distance);
    } else if (distance < 0) {
      ++below;
      farthestBelow = std::max(farthestBelow, -distance);
    }
  }
  if (farthestAbove != farthestBelow) {
    return farthestAbove > farthestBelow;
  }
  // Distances of +2, -2 and -1 tie at 2; one note above against two below then turns the stems up.
  // Notes all on the middle line tie at 0 twice and go down, as a lone one does.
  return above != below ? above > below : true;
}

} // namespace

void MelodyFrontEnd::PassOn(MelodyNote note) {
  for (MelodySink* sink : Sinks()) {
    sink->Note(note);
  }
}

// A count of 0 does nothing, so callers need not ask whether eighths are waiting; count must not
// exceed grouped_.
void MelodyFrontEnd::EndGroup(std::size_t count) {
  if (count == 1) {
    group_[0].beam = Beam::None;
    group_[0].stemDown = OwnStemDown(group_[0].degree);
  } else if (count > 1) {
    const bool down = GroupStemDown({group_.data(), count});
    for (std::size_t k = 0; k < count; ++k) {
      group_[k].beam = k == 0 ? Beam::Begin : k + 1 == count ? Beam::End : Beam::Continue;
      group_[k].stemDown = down;
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    PassOn(group_[k]);
  }
  // After a partial cut, the eighths still waiting move to the front, where Note appends the next.
  std::copy(group_.begin() + static_cast<std::ptrdiff_t>(count),
            group_.begin() + static_cast<std::ptrdiff_t>(grouped_), group_.begin());
  grouped_ -= count;
}

void MelodyFrontEnd::Note(MelodyNote note) {
  barOpen_ = true;
  barHasNote_ = true;
  if (note.half) {
    EndGroup();
    note.beam = Beam::None;
    note.stemDown = OwnStemDown(note.degree);
    PassOn(note);
    return;
  }
  // The ninth eighth of a run sends out the first four and joins the other four, giving 4 and 5
  // instead of 8 and a lone one.
  if (grouped_ == MostBeamed) {
    EndGroup(MostBeamed / 2);
  }
  group_[grouped_++] = note;
}

void MelodyFrontEnd::Words(std::string_view text) {
  EndGroup();
  for (MelodySink* sink : Sinks()) {
    sink->Words(text);
  }
  // barHasNote_ stays as it was, so a bar of words alone still gets its rest.
  barOpen_ = true;
}

void MelodyFrontEnd::BarLine() {
  EndGroup();
  for (MelodySink* sink : Sinks()) {
    if (!barHasNote_) {
      sink->Rest();
    }
    sink->BarLine();
  }
  // Reset only after the loop, so that every sink gets the same answer about the rest.
  barOpen_ = false;
  barHasNote_ = false;
  anyBar_ = true;
}

void MelodyFrontEnd::LineBreak() {
  if (barOpen_) {
    BarLine();
  }
  for (MelodySink* sink : Sinks()) {
    sink->LineBreak();
  }
}

void MelodyFrontEnd::End() {
  if (barOpen_ || !anyBar_) {
    BarLine();
  }
  for (MelodySink* sink : Sinks()) {
    sink->End();
  }
}
