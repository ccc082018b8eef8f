#pragma once

// A picture device's output: the text of its shapes gathers in one buffer
// and goes to the target in one call once the buffer is nearly full;
// anything else put, and the target's size, waits until it has gone, so
// that the bytes keep their order.

#include "channels/output_target.h"
#include "melody/element_text.h"

class ShapeBatch {
public:
  explicit ShapeBatch(OutputTarget& target) : target_(target) {}

  // The buffer, with room for one more shape.
  ElementText& Shapes() {
    if (shapes_.Free() < ElementText::MostShape) {
      Flush();
    }
    return shapes_;
  }

  // The target, once the gathered shapes are in it.
  OutputTarget& Target() {
    Flush();
    return target_;
  }

private:
  void Flush() {
    if (!shapes_.View().empty()) {
      target_.Put(shapes_.View());
      shapes_.Clear();
    }
  }

  OutputTarget& target_;
  ElementText shapes_;
};
