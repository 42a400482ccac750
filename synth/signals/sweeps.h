// The sweeps (internal to the signals), and the inverse filter of one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "synth/signals/signal.h"

namespace signals {

std::unique_ptr<Signal> MakeSweep(const Request& request, std::string& why);

// The inverse filter of the sweep `request` describes, for a sweep played at
// `gain` (the factor its level gives it): the sweep time-reversed, under an
// envelope falling 6 dB an octave for the exponential one (flat for the
// linear one), scaled so that the sweep convolved with it is a unit impulse
// over the band swept (magnitude 1 at the band's centre). Full-scale units.
std::vector<double> InverseFilter(const Request& request, double gain);

}  // namespace signals
