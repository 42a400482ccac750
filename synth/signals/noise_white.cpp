// White noise: independent samples with a flat spectral density and RMS 1.
// `white` is uniform: draw k (32 bits) gives sqrt(3) ((k + 1/2) 2^-31 - 1),
// symmetric about 0. `gaussian` is normal by Box-Muller: draws k1, k2 give
// radius sqrt(-2 ln((k1 + 1) 2^-32)) and angle 2 pi k2 2^-32, two samples
// per pair; the radius cannot pass sqrt(2 ln 2^32) = 6.660.
#include "synth/signals/noise_white.h"

#include <cmath>

namespace signals {
namespace {

constexpr double kTwoPi = 6.283185307179586;

double Radius(std::uint32_t k) { return std::sqrt(-2.0 * std::log((static_cast<double>(k) + 1.0) * 0x1p-32)); }

}  // namespace

void WhiteNoise::Fill(double* out, std::size_t frames)
{
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = kPeak * ((static_cast<double>(random_.NextU32()) + 0.5) * 0x1p-31 - 1.0);
}

double GaussianNoise::Bound() { return Radius(0); }

void GaussianNoise::Fill(double* out, std::size_t frames)
{
  std::size_t i = 0;
  if (has_spare_ && frames > 0) {
    out[i++] = spare_;
    has_spare_ = false;
  }
  for (; i < frames; i += 2) {
    const double r = Radius(random_.NextU32());
    const double angle = kTwoPi * static_cast<double>(random_.NextU32()) * 0x1p-32;
    out[i] = r * std::cos(angle);
    const double second = r * std::sin(angle);
    if (i + 1 < frames) {
      out[i + 1] = second;
    } else {
      spare_ = second;
      has_spare_ = true;
    }
  }
}

}  // namespace signals
