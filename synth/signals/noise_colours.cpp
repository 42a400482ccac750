// The noise sources by colour. The sloped colours are the uniform white
// through their cascade (see noise_slope.cpp), held at the Gaussian white's
// bound where the cascade's own bound, sqrt(3) sum|h|, lies above it.
#include "synth/signals/noise_colours.h"

#include <algorithm>
#include <stdexcept>

#include "synth/signals/noise_slope.h"
#include "synth/signals/noise_white.h"
#include "synth/signals/st2095.h"

namespace signals {
namespace {

class SlopedNoise final : public NoiseSource {
public:
  SlopedNoise(const FirstOrderCascade& design, std::uint64_t seed)
      : white_(seed), filter_(design), own_bound_(WhiteNoise::kPeak * design.abs_sum),
        held_(GaussianNoise::Bound())
  {
  }
  void Fill(double* out, std::size_t frames) override
  {
    white_.Fill(out, frames);
    filter_.Process(out, out, frames);
    if (own_bound_ > held_)
      for (std::size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -held_, held_);
  }
  double PeakBound() const override { return std::min(own_bound_, held_); }

private:
  WhiteNoise white_;
  CascadeFilter filter_;
  double own_bound_;
  double held_;
};

int Slope(NoiseColour colour)
{
  switch (colour) {
  case NoiseColour::brown:
    return -2;
  case NoiseColour::pink:
    return -1;
  case NoiseColour::blue:
    return 1;
  case NoiseColour::violet:
    return 2;
  default:
    return 0;
  }
}

}  // namespace

std::unique_ptr<NoiseSource> MakeNoise(NoiseColour colour, double rate, std::uint64_t seed)
{
  if (!(rate >= 1000))
    throw std::invalid_argument("noise needs a rate of at least 1000 Hz");
  switch (colour) {
  case NoiseColour::white:
    return std::make_unique<WhiteNoise>(seed);
  case NoiseColour::gaussian:
    return std::make_unique<GaussianNoise>(seed);
  case NoiseColour::st2095:
    return std::make_unique<St2095Noise>(rate);
  default:
    return std::make_unique<SlopedNoise>(DesignSlope(Slope(colour), rate), seed);
  }
}

}  // namespace signals
