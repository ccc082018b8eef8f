/*
 * Fills systems with whole bars and hands them on in order. Add closes the open line when the next
 * bar no longer fits and keeps it in held_, because the rests that end the paragraph may still
 * change it. EndParagraph settles both lines and empties them; EndMelody first gives the last bar
 * its final closing, then ends the paragraph the same way.
 */
#include "melody/line_breaking.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace engraving {

namespace {

bool HoldsNotes(const EngravedBar& bar) { return !bar.notes.empty(); }

bool OnlyRests(const EngravedLine& line) {
  return std::none_of(line.bars.begin(), line.bars.end(), HoldsNotes);
}

} // namespace

bool LineBreaker::Fits(const BarWidths& line, const BarWidths& more) {
  // The final bar's room is kept free on every line, since Add can't know which bar will be the
  // last; the 1e-9 absorbs rounding.
  return line.fixed + line.stretch + more.fixed + more.stretch + FinalExtraWidth() <=
         LineWidth() + 1e-9;
}

void LineBreaker::Append(Line& line, EngravedBar bar) {
  if (line.line.bars.empty()) {
    line.widths = {ClefWidth(), 0};
  }
  const BarWidths widths = WidthsOf(bar);
  line.widths.fixed += widths.fixed;
  line.widths.stretch += widths.stretch;
  line.line.bars.push_back(std::move(bar));
}

void LineBreaker::HandOn(Line& line) {
  take_(std::move(line.line));
  line = {};
}

void LineBreaker::Add(EngravedBar bar) {
  // A bar too wide even for an empty line is still placed, alone.
  if (!open_.line.bars.empty() && !Fits(open_.widths, WidthsOf(bar))) {
    open_.line.justified = true;
    if (held_) {
      HandOn(*held_);
    }
    held_ = std::move(open_);
    open_ = {};
  }
  Append(open_, std::move(bar));
}

void LineBreaker::KeepRestsWithNotes(bool last) {
  std::vector<EngravedBar>& held = held_->line.bars;
  const double finalRoom = last ? 0 : FinalExtraWidth();
  // The rests would join a line that already has its clef, so theirs is taken off; before the
  // melody's end, finalRoom cancels the room that Fits adds.
  const BarWidths rests{open_.widths.fixed - ClefWidth() - finalRoom, open_.widths.stretch};
  if (Fits(held_->widths, rests)) {
    for (EngravedBar& bar : open_.line.bars) {
      Append(*held_, std::move(bar));
    }
    held_->line.justified = false;
    open_ = std::move(*held_);
    held_.reset();
    return;
  }
  // EndParagraph has checked that held has a bar of notes; base() points one past it. With note,
  // note, rest held and one rest open, the moved line is note, rest, rest, and the first note
  // stays.
  const auto lastNotes = std::find_if(held.rbegin(), held.rend(), HoldsNotes).base() - 1;
  if (lastNotes == held.begin()) {
    return;
  }
  Line moved;
  for (auto bar = lastNotes; bar != held.end(); ++bar) {
    // Copied, not moved: held_ must stay whole if the new line turns out too wide.
    Append(moved, *bar);
  }
  for (const EngravedBar& bar : open_.line.bars) {
    Append(moved, bar);
  }
  if (!Fits(moved.widths, {})) {
    return;
  }
  Line shortened;
  for (auto bar = held.begin(); bar != lastNotes; ++bar) {
    Append(shortened, std::move(*bar));
  }
  shortened.line.justified = true;
  *held_ = std::move(shortened);
  open_ = std::move(moved);
}

void LineBreaker::EndParagraph() { EndParagraph(false); }

void LineBreaker::EndParagraph(bool last) {
  if (held_ && OnlyRests(open_.line) && !OnlyRests(held_->line)) {
    KeepRestsWithNotes(last);
  }
  if (held_) {
    HandOn(*held_);
    held_.reset();
  }
  if (!open_.line.bars.empty()) {
    HandOn(open_);
  }
}

void LineBreaker::EndMelody() {
  if (!open_.line.bars.empty()) {
    EngravedBar last = std::move(open_.line.bars.back());
    open_.line.bars.pop_back();
    last.closing = Closing::Final;
    // Built anew so that the widths are measured with the last bar's final closing.
    Line rebuilt;
    for (EngravedBar& bar : open_.line.bars) {
      Append(rebuilt, std::move(bar));
    }
    Append(rebuilt, std::move(last));
    open_ = std::move(rebuilt);
  }
  EndParagraph(true);
}

} // namespace engraving
