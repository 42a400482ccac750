// Band-limited pink calibration noise, sample for sample as SMPTE ST 2095-1
// builds it (see st2095.cpp).
#pragma once

#include <cstdint>

#include "synth/signals/noise_colours.h"

namespace signals {

class St2095Noise final : public NoiseSource {
public:
  // The standard's level, -18.5 dB re the RMS of a full-scale sine, is RMS 1
  // here; its peak limit, -9.5 dB re full scale, 9 dB above.
  static constexpr double kLevelDbfs = -18.5;
  static constexpr double kPeakDbfs = -9.5;

  explicit St2095Noise(double rate);
  void Fill(double* out, std::size_t frames) override;
  double PeakBound() const override;

  // The sequence repeats after this many frames.
  std::uint32_t Period() const { return mask_ + 1; }

private:
  struct Biquad {
    double b0, b1, b2, a1, a2;
    double w1 = 0, w2 = 0;
    double Run(double x);
  };

  std::uint32_t mask_;
  std::uint32_t step_;
  std::uint32_t state_ = 0;
  double scale_;
  double max_amp_;
  double to_units_;
  Biquad high1_, high2_, low1_, low2_;
  double lp_[6] = {};
};

}  // namespace signals
