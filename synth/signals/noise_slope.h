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

// Runs a cascade over a block, keeping its state between calls. A repeated
// pole starts a new stage; each stage runs in parallel form (see the .cpp),
// so its poles must be distinct, as DesignSlope's are.
class CascadeFilter {
public:
  explicit CascadeFilter(const FirstOrderCascade& design);
  void Process(const double* in, double* out, std::size_t frames);

private:
  using Pair = double __attribute__((vector_size(16)));
  struct Stage {
    std::vector<Pair> poles, weights, states;  // two sections to a Pair
  };
  double gain_;
  std::vector<Stage> stages_;
};

}  // namespace signals
