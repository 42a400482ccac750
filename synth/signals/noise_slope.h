// The filters that colour white noise: a spectral density proportional to
// f^slope (slope -1 pink, -2 brown, +1 blue, +2 violet) at the rate asked for.
#pragma once

#include <cstddef>
#include <vector>

namespace signals {

// y = gain * prod_k (1 - zeros[k] z^-1) / (1 - poles[k] z^-1), every zero and
// pole real and inside the unit circle, so the inverse is as stable as the
// filter.
struct FirstOrderCascade {
  double gain = 1.0;
  double abs_sum = 0.0;  // sum of |h| over the impulse response, gain included
  std::vector<double> zeros;
  std::vector<double> poles;
};

// A density within a few hundredths of a dB of the line f^slope from 10 Hz
// to 0.9 of half the rate, flat below a few hertz, scaled so that white noise
// of RMS 1 comes out with RMS 1. slope is -2, -1, 1 or 2.
FirstOrderCascade DesignSlope(int slope, double rate);

// Runs a cascade over a block, keeping its state between calls.
class CascadeFilter {
public:
  explicit CascadeFilter(FirstOrderCascade design);
  void Process(const double* in, double* out, std::size_t frames);
  const FirstOrderCascade& Design() const { return design_; }

private:
  FirstOrderCascade design_;
  std::vector<double> x1_;  // each section's previous input
  std::vector<double> y1_;  // each section's previous output
};

}  // namespace signals
