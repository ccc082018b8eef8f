#include "melody/melody_front_end.h"

void MelodyFrontEnd::Note(MelodyNote note) {
  for (MelodySink* sink : Sinks()) {
    sink->Note(note);
  }
  barOpen_ = true;
  barHasNote_ = true;
}

void MelodyFrontEnd::Words(std::string_view text) {
  for (MelodySink* sink : Sinks()) {
    sink->Words(text);
  }
  barOpen_ = true;
}

void MelodyFrontEnd::BarLine() {
  for (MelodySink* sink : Sinks()) {
    if (!barHasNote_) {
      sink->Rest();
    }
    sink->BarLine();
  }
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
