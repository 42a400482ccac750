// The white noises the colours start from.
#pragma once

#include "synth/random.h"
#include "synth/signals/noise_colours.h"

namespace signals {

// Uniform on [-sqrt(3), sqrt(3)): RMS 1.
class WhiteNoise final : public NoiseSource {
public:
  static constexpr double kPeak = 1.7320508075688772;  // sqrt(3)
  explicit WhiteNoise(std::uint64_t seed) : random_(seed) {}
  void Fill(double* out, std::size_t frames) override;
  double PeakBound() const override { return kPeak; }

private:
  RandomSource random_;
};

// Normal, RMS 1, by Box-Muller from 32-bit draws.
class GaussianNoise final : public NoiseSource {
public:
  explicit GaussianNoise(std::uint64_t seed) : random_(seed) {}
  void Fill(double* out, std::size_t frames) override;
  double PeakBound() const override { return Bound(); }
  // sqrt(2 ln 2^32) = 6.660, the radius at the smallest draw.
  static double Bound();

private:
  RandomSource random_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

}  // namespace signals
