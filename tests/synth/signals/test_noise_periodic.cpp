// Periodic white and pink noise: the DFT of one period, summed here from its
// definition, has every bin at the colour's magnitude (1, or 1/sqrt(k) for
// pink), no DC, and RMS 1; the phases follow the seed.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "synth/signals/noise_colours.h"

namespace {

using signals::NoiseColour;

std::vector<std::complex<double>> Dft(const std::vector<double>& x)
{
  const std::size_t n = x.size();
  std::vector<std::complex<double>> turn(n), out(n);
  for (std::size_t t = 0; t < n; ++t)
    turn[t] = std::polar(1.0, -2 * 3.14159265358979323846 * static_cast<double>(t) / n);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t t = 0; t < n; ++t)
      out[k] += x[t] * turn[k * t % n];
  return out;
}

TEST(NoisePeriodic, EveryBinAtTheColoursMagnitude)
{
  struct Case {
    NoiseColour colour;
    std::size_t period;
  };
  for (const Case c : {Case{NoiseColour::white, 4096}, Case{NoiseColour::pink, 4096}, Case{NoiseColour::pink, 8},
                       Case{NoiseColour::white, 2}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.colour) << " period " << c.period);
    const auto x = signals::PeriodicNoise(c.colour, c.period, 48000, 11);
    ASSERT_EQ(x.size(), c.period);
    double sum = 0;
    for (double v : x)
      sum += v * v;
    EXPECT_NEAR(std::sqrt(sum / c.period), 1.0, 1e-12);
    const auto bins = Dft(x);
    EXPECT_LT(std::abs(bins[0]), 1e-9);
    // The level of bin 1 sets the line; every other bin lies on it. White
    // spreads N^2 (Parseval, RMS 1) over its N - 1 bins.
    const double at_one = std::abs(bins[1]);
    if (c.colour == NoiseColour::white) {
      EXPECT_NEAR(at_one, c.period / std::sqrt(c.period - 1.0), 1e-9 * at_one);
    }
    for (std::size_t k = 1; k <= c.period / 2; ++k) {
      const double expected = c.colour == NoiseColour::pink ? at_one / std::sqrt(static_cast<double>(k)) : at_one;
      ASSERT_NEAR(std::abs(bins[k]), expected, 1e-9 * at_one) << "bin " << k;
    }
  }
}

TEST(NoisePeriodic, SeedChoosesThePhasesAndBadRequestsAreRefused)
{
  EXPECT_EQ(signals::PeriodicNoise(NoiseColour::pink, 1024, 44100, 3),
            signals::PeriodicNoise(NoiseColour::pink, 1024, 44100, 3));
  EXPECT_NE(signals::PeriodicNoise(NoiseColour::pink, 1024, 44100, 3),
            signals::PeriodicNoise(NoiseColour::pink, 1024, 44100, 4));
  EXPECT_THROW(signals::PeriodicNoise(NoiseColour::white, 1000, 44100, 1), std::invalid_argument);
  EXPECT_THROW(signals::PeriodicNoise(NoiseColour::white, 1, 44100, 1), std::invalid_argument);
  EXPECT_THROW(signals::PeriodicNoise(NoiseColour::brown, 1024, 44100, 1), std::invalid_argument);
}

}  // namespace
