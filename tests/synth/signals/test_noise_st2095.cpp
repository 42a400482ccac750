// ST 2095-1 pink noise against the standard's recipe, written out here step
// by step in its own terms (period, LCG, pinking network, band-pass, peak
// limit), sample for sample at every rate; the library's RMS 1 is the
// standard's -18.5 dB re a full-scale sine.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/signals/noise_colours.h"

namespace {

constexpr double kPi = 3.141592654;  // the recipe's own

struct Recipe {
  explicit Recipe(int rate)
  {
    period = rate > 96000 ? 2097152 : rate > 48000 ? 1048576 : 524288;
    rand_max = period - 1;
    scale_factor = 2.0 / rand_max;
    rand_step = (period == 1048576 && rate > 48000) ? 163841 : 52737;
    max_amp = std::pow(10.0, -9.5 / 20.0);
    const double w0t = 2.0 * kPi * 10.0 / rate;
    hp[0] = {(1.0 - (-2.0 * std::exp(-0.3826835 * w0t) * std::cos(0.9238795 * w0t)) +
              std::exp(2.0 * -0.3826835 * w0t)) / 4.0,
             0, 0, -2.0 * std::exp(-0.3826835 * w0t) * std::cos(0.9238795 * w0t), std::exp(2.0 * -0.3826835 * w0t)};
    hp[1] = {(1.0 - (-2.0 * std::exp(-0.9238795 * w0t) * std::cos(0.3826835 * w0t)) +
              std::exp(2.0 * -0.9238795 * w0t)) / 4.0,
             0, 0, -2.0 * std::exp(-0.9238795 * w0t) * std::cos(0.3826835 * w0t), std::exp(2.0 * -0.9238795 * w0t)};
    for (auto& q : hp) {
      q.b1 = -2.0 * q.b0;
      q.b2 = q.b0;
    }
    // At or past half the rate the standard's low-pass is the identity.
    low_pass = 22400.0 < rate / 2.0;
    const double k = std::tan((2.0 * kPi * 22400.0 / rate) / 2.0), k2 = k * k;
    const double qs[2] = {1.306563, 0.541196};
    for (int i = 0; i < 2; ++i) {
      lp[i].a1 = (2.0 * (k2 - 1.0)) / (k2 + (k / qs[i]) + 1.0);
      lp[i].a2 = (k2 - (k / qs[i]) + 1.0) / (k2 + (k / qs[i]) + 1.0);
      lp[i].b0 = k2 / (k2 + (k / qs[i]) + 1.0);
      lp[i].b1 = 2.0 * lp[i].b0;
      lp[i].b2 = lp[i].b0;
    }
  }

  struct Biquad {
    double b0, b1, b2, a1, a2, w1 = 0, w2 = 0;
    double operator()(double x)
    {
      const double w = x - a1 * w1 - a2 * w2;
      const double y = b0 * w + b1 * w1 + b2 * w2;
      w2 = w1;
      w1 = w;
      return y;
    }
  };

  double Next()
  {
    seed = (1664525u * seed + rand_step) & rand_max;
    const double white = seed * scale_factor - 1.0;
    lp1 = 0.9994551 * lp1 + 0.00198166688621989 * white;
    lp2 = 0.9969859 * lp2 + 0.00263702334184061 * white;
    lp3 = 0.9844470 * lp3 + 0.00643213710202331 * white;
    lp4 = 0.9161757 * lp4 + 0.01438952538362820 * white;
    lp5 = 0.6563399 * lp5 + 0.02698408541064610 * white;
    double pink = lp1 + lp2 + lp3 + lp4 + lp5 + lp6 + white * 0.0342675832159306;
    lp6 = white * 0.0088766118009356;
    pink = hp[1](hp[0](pink));
    if (low_pass)
      pink = lp[1](lp[0](pink));
    if (pink > max_amp)
      pink = max_amp;
    if (pink < -max_amp)
      pink = -max_amp;
    return pink;
  }

  std::uint32_t period, rand_max, rand_step, seed = 0;
  double scale_factor, max_amp;
  Biquad hp[2], lp[2];
  bool low_pass;
  double lp1 = 0, lp2 = 0, lp3 = 0, lp4 = 0, lp5 = 0, lp6 = 0;
};

TEST(NoiseSt2095, SampleForSampleAsTheStandardsRecipeAtEveryRate)
{
  // Our units: RMS 1 at the standard's -18.5 dB re a full-scale sine (RMS 1/sqrt 2).
  const double to_standard = std::pow(10.0, -18.5 / 20.0) / std::sqrt(2.0);
  for (int rate : {44100, 48000, 88200, 96000, 176400, 192000}) {
    SCOPED_TRACE(rate);
    Recipe recipe(rate);
    auto noise = signals::MakeNoise(signals::NoiseColour::st2095, rate, 0);
    // Past one period, so the generator's wrap is covered too.
    const std::size_t frames = recipe.period + 5000;
    std::vector<double> ours(frames);
    noise->Fill(ours.data(), frames);
    double sum = 0;
    for (std::size_t n = 0; n < frames; ++n) {
      const double expected = recipe.Next();
      ASSERT_NEAR(ours[n] * to_standard, expected, 1e-15) << "frame " << n;
      if (n < recipe.period)
        sum += expected * expected;
    }
    // The standard's level: RMS -21.5 dB re full scale, to its 0.1 dB.
    EXPECT_NEAR(10 * std::log10(sum / recipe.period), -21.5, 0.1);
  }
}

}  // namespace
