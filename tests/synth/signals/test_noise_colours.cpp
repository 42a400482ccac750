// The noise colours: slopes per third-octave band against the line, from the
// exact impulse response at every rate and from a long render; bounds, RMS
// and repeatability by seed. Spectra come from the FFT, itself checked here
// against the DFT's definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

#include "synth/signals/noise_colours.h"
#include "synth/signals/noise_slope.h"
#include "synth/signals/periodic_fft.h"
#include "tests/synth/signals/test_noise_bands.h"

namespace {

using signals::NoiseColour;
using Spectrum = std::vector<std::complex<double>>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

struct Sloped {
  NoiseColour colour;
  int slope;  // density proportional to f^slope
  const char* name;
};
constexpr Sloped kSloped[] = {{NoiseColour::pink, -1, "pink"},
                              {NoiseColour::brown, -2, "brown"},
                              {NoiseColour::blue, 1, "blue"},
                              {NoiseColour::violet, 2, "violet"}};

void PrintTo(const Sloped& s, std::ostream* os) { *os << s.name; }

std::vector<double> Render(signals::NoiseSource& source, std::size_t frames)
{
  std::vector<double> out(frames);
  source.Fill(out.data(), frames);
  return out;
}

TEST(NoiseFft, MatchesTheDefinition)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1, 1);
  for (std::size_t n : {1, 2, 4, 64, 512}) {
    Spectrum x(n);
    for (auto& v : x)
      v = {value(random), value(random)};
    for (bool inverse : {false, true}) {
      Spectrum fast = x;
      signals::Fft(fast, inverse);
      for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t t = 0; t < n; ++t)
          sum += x[t] * std::polar(1.0, (inverse ? 2 : -2) * kPi * static_cast<double>(k * t % n) / n);
        ASSERT_LT(std::abs(fast[k] - sum), 1e-12 * n) << "n " << n << " bin " << k << " inverse " << inverse;
      }
    }
  }
  Spectrum three(3);
  EXPECT_THROW(signals::Fft(three), std::invalid_argument);
}

// The designed cascade, exactly: its impulse response (decayed to nothing
// within 2^20 frames) has energy 1, and its density per band lies on the line.
TEST(NoiseSlope, ImpulseResponseFollowsTheLineAtEveryRate)
{
  constexpr std::size_t kLength = 1 << 20;
  for (double rate : kRates)
    for (const Sloped& s : kSloped) {
      SCOPED_TRACE(testing::Message() << s.name << " at " << rate);
      std::vector<double> h(kLength, 0.0);
      h[0] = 1;
      signals::CascadeFilter(signals::DesignSlope(s.slope, rate)).Process(h.data(), h.data(), kLength);
      EXPECT_LT(std::fabs(h[kLength - 1]), 1e-12);
      double energy = 0;
      Spectrum spectrum(kLength);
      for (std::size_t n = 0; n < kLength; ++n) {
        energy += h[n] * h[n];
        spectrum[n] = h[n];
      }
      EXPECT_NEAR(energy, 1.0, 1e-9);
      signals::Fft(spectrum);
      std::vector<double> power(kLength / 2);
      for (std::size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm(spectrum[k]);
      const auto errors = noise_test::BandErrorsDb(power, rate / kLength, s.slope);
      const auto centres = noise_test::ThirdOctaveCentres();
      for (std::size_t b = 0; b < errors.size(); ++b)
        EXPECT_LE(std::fabs(errors[b]), 0.2) << centres[b] << " Hz band";
    }
}

// Welch: Hann windows of 2^16 frames, half overlapping, two windows per
// complex FFT, rendered as it goes. 900 s puts the 25 Hz band's own scatter
// near 0.06 dB.
std::vector<double> WelchDensity(signals::NoiseSource& source, std::size_t frames, std::size_t window)
{
  const std::size_t hop = window / 2;
  std::vector<double> hann(window), power(window / 2, 0.0);
  for (std::size_t n = 0; n < window; ++n)
    hann[n] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / window);
  // Three hops hold two overlapping windows: [0, window) and [hop, hop + window).
  std::vector<double> samples(3 * hop);
  source.Fill(samples.data(), hop);
  Spectrum x(window);
  for (std::size_t done = hop; done + 2 * hop <= frames; done += 2 * hop) {
    source.Fill(samples.data() + hop, 2 * hop);
    for (std::size_t n = 0; n < window; ++n)
      x[n] = {hann[n] * samples[n], hann[n] * samples[hop + n]};
    signals::Fft(x);
    for (std::size_t k = 1; k < window / 2; ++k) {
      const auto a = x[k], b = std::conj(x[window - k]);
      power[k] += std::norm(a + b) / 4 + std::norm(a - b) / 4;  // |A|^2 + |B|^2 of the two windows
    }
    std::copy(samples.begin() + 2 * hop, samples.end(), samples.begin());
  }
  return power;
}

class NoiseRender : public testing::TestWithParam<Sloped> {};

TEST_P(NoiseRender, LongRenderFollowsTheLine)
{
  constexpr double kRate = 44100;
  constexpr std::size_t kFrames = 900 * 44100;
  const Sloped s = GetParam();
  auto source = signals::MakeNoise(s.colour, kRate, 2026);
  const auto power = WelchDensity(*source, kFrames, 1 << 16);
  const auto errors = noise_test::BandErrorsDb(power, kRate / (1 << 16), s.slope);
  const auto centres = noise_test::ThirdOctaveCentres();
  for (std::size_t b = 0; b < errors.size(); ++b)
    EXPECT_LE(std::fabs(errors[b]), 0.2) << centres[b] << " Hz band";
}

INSTANTIATE_TEST_SUITE_P(Colours, NoiseRender, testing::ValuesIn(kSloped),
                         [](const testing::TestParamInfo<Sloped>& info) { return std::string(info.param.name); });

struct Bounded {
  NoiseColour colour;
  const char* name;
  double expected_bound;  // 0: no more than the Gaussian white's
  double rms_tolerance;   // relative, over 30 s
};

TEST(NoiseBounds, PeakBoundHoldsAndMinus20DbfsFits)
{
  const double gaussian_bound = std::sqrt(64 * std::log(2.0));  // radius at the smallest draw, 2^-32
  const Bounded cases[] = {
      {NoiseColour::white, "white", std::sqrt(3.0), 0.005},
      {NoiseColour::gaussian, "gaussian", gaussian_bound, 0.005},
      {NoiseColour::pink, "pink", 0, 0.02},
      {NoiseColour::brown, "brown", 0, 0.1},
      {NoiseColour::blue, "blue", 0, 0.005},
      {NoiseColour::violet, "violet", 0, 0.005},
      {NoiseColour::st2095, "st2095", std::sqrt(2.0) * std::pow(10.0, 9.0 / 20), 0.01},
  };
  for (double rate : {44100.0, 192000.0})
    for (const Bounded& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << rate);
      auto source = signals::MakeNoise(c.colour, rate, 99);
      const double bound = source->PeakBound();
      if (c.expected_bound > 0)
        EXPECT_NEAR(bound, c.expected_bound, 1e-12);
      else
        EXPECT_LE(bound, gaussian_bound);
      EXPECT_LE(bound * std::pow(10.0, -20.0 / 20) / std::sqrt(2.0), 1.0);  // -20 dBFS RMS peaks within full scale
      const auto samples = Render(*source, static_cast<std::size_t>(30 * rate));
      double peak = 0, sum = 0;
      for (double v : samples) {
        peak = std::max(peak, std::fabs(v));
        sum += v * v;
      }
      EXPECT_LE(peak, bound);
      EXPECT_NEAR(std::sqrt(sum / samples.size()), 1.0, c.rms_tolerance);
    }
}

TEST(NoiseSeeds, SameSeedSameNoiseInAnyBlocksAnotherSeedOther)
{
  for (int c = 0; c <= static_cast<int>(NoiseColour::st2095); ++c) {
    const auto colour = static_cast<NoiseColour>(c);
    SCOPED_TRACE(c);
    auto whole = signals::MakeNoise(colour, 48000, 5);
    const auto expected = Render(*whole, 10000);
    auto pieces = signals::MakeNoise(colour, 48000, 5);
    std::vector<double> got(10000);
    std::size_t at = 0;
    for (std::size_t size : {1, 7, 4096, 2, 10000 - 4106}) {
      pieces->Fill(got.data() + at, size);
      at += size;
    }
    EXPECT_EQ(got, expected);
    auto other = signals::MakeNoise(colour, 48000, 6);
    // The standard's noise has no seed: one sequence for every run.
    if (colour == NoiseColour::st2095)
      EXPECT_EQ(Render(*other, 10000), expected);
    else
      EXPECT_NE(Render(*other, 10000), expected);
  }
  EXPECT_THROW(signals::MakeNoise(NoiseColour::pink, 500, 1), std::invalid_argument);
}

}  // namespace
