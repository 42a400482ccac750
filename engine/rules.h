// Rules the window shows that hold without any state: what each speed
// offers, and when the two level trackbars move together.
#pragma once

#include "synth/types.h"

// The controls a speed offers.
struct SpeedControls {
  bool f1 = true;        // the first frequency field
  bool f2 = true;        // the second
  bool markers = false;  // the half-octave markers
  bool manual = false;   // the manual trackbars, their lock and labels
};

constexpr SpeedControls ControlsFor(speeds s)
{
  const bool noise = s == speeds::white || s == speeds::pink;
  return {!noise, !noise && s != speeds::no_sweep, s == speeds::slow, s == speeds::manual};
}

// Unless the channels are independent, moving one level trackbar moves the other.
constexpr bool LevelsMoveTogether(out_levels channels) { return channels != out_levels::independent; }
