// Two-tones, the multitone, the bursts, DTMF, the J-test and the polarity
// pulse, sample for sample against their definitions written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/synth/signals/rendered.h"

namespace {

using namespace signaltest;
using signals::SampleFormat;

long double Sin(long double hz, std::size_t n, int rate)
{
  return std::sin(2 * kPi * std::fmod(hz * n, static_cast<long double>(rate)) / rate);
}

struct Case {
  const char* name;
  std::vector<const char*> freqs;
  double ratio;
  std::size_t frames;  // expected length, 0 for an endless signal
  // The waveform at unit peak, frame n.
  std::function<long double(std::size_t n)> x;
};

void Check(const Case& c, signals::Request request)
{
  for (const char* f : c.freqs)
    request.freqs.push_back(*signals::ParseHz(f));
  request.ratio = c.ratio;
  request.outputs = 1;
  request.dbfs = -6;
  const Rendered r = Render(request, 48000);
  ASSERT_EQ(r.why, "") << c.name;
  if (c.frames) {
    EXPECT_EQ(r.Frames(), c.frames) << c.name;
  }
  // The peak law: the composite's peak is a sine's at the level.
  const long double peak = std::pow(10.0L, -6.0L / 20);
  for (std::size_t n = 0; n < r.Frames(); ++n) {
    ExpectSample(request.format, r.At(n), peak * c.x(n), std::string(c.name) + " frame " + std::to_string(n));
    if (::testing::Test::HasFailure())
      return;
  }
}

TEST(SignalComposites, EachSampleIsItsDefinition)
{
  constexpr int R = 48000;
  const auto two = [](long double a, long double b, long double ratio) {
    return [=](std::size_t n) { return (ratio * Sin(a, n, R) + Sin(b, n, R)) / (ratio + 1); };
  };
  const Case cases[] = {
      {"smpte", {}, 1, 0, two(60, 7000, 4)},
      {"din", {}, 1, 0, two(250, 8000, 4)},
      {"ccif", {}, 1, 0, two(19000, 20000, 1)},
      {"two-tone", {"1000", "1500.5"}, 2, 0, two(1000, 1500.5L, 2)},
      // 3 cycles of 1 kHz on, 2 off: a period of 5 ms, 240 frames.
      {"burst", {"1000"}, 1, 0,
       [](std::size_t n) { return n % 240 < 144 ? Sin(1000, n, R) : 0.0L; }},
      {"cea2010", {"100"}, 1, 3120,
       [](std::size_t n) {
         const long double c = 100.0L * n / R;
         return Sin(100, n, R) * 0.5L * (1 - std::cos(2 * kPi * c / 6.5L));
       }},
      // "1#": 697 + 1209 Hz, then 941 + 1477 Hz, 100 ms each with 100 ms between.
      {"dtmf", {}, 1, 14400,
       [](std::size_t n) {
         if (n < 4800)
           return (Sin(697, n, R) + Sin(1209, n, R)) / 2;
         if (n < 9600)
           return 0.0L;
         return (Sin(941, n - 9600, R) + Sin(1477, n - 9600, R)) / 2;
       }},
      // A 2 ms pulse (500 Hz) of sin^2, twice a second.
      {"polarity", {}, 1, 0,
       [](std::size_t n) {
         const long double s = std::sin(kPi * (n % 24000) / 96.0L);
         return n % 24000 < 96 ? s * s : 0.0L;
       }},
  };
  for (const Case& c : cases) {
    signals::Request request = Request(c.name, R, SampleFormat::s24);
    request.cycles = 3;
    request.off = 2;
    request.digits = "1#";
    Check(c, request);
  }
}

// Schroeder's phases on harmonics of 100 Hz, whose period (10 ms) holds the
// true peak, found here on a fine grid: the level sets that peak.
TEST(SignalComposites, TheMultitonesPeakIsASinesAtTheLevel)
{
  signals::Request request = Request("multitone", 48000, SampleFormat::f32);
  for (const char* f : {"100", "200", "300", "400", "500"})
    request.freqs.push_back(*signals::ParseHz(f));
  request.outputs = 1;
  request.dbfs = -6;
  const auto x = [](long double t) {
    long double v = 0;
    for (int k = 1; k <= 5; ++k)
      v += std::sin(2 * kPi * 100 * k * t - kPi * k * (k - 1) / 5);
    return v;
  };
  long double highest = 0;
  for (long double t = 0; t < 0.01L; t += 1e-7L)
    highest = std::max(highest, std::abs(x(t)));
  const Rendered r = Render(request, 4800);
  ASSERT_EQ(r.why, "");
  // The gain the samples show, at the frame where the waveform is largest.
  std::size_t largest = 0;
  for (std::size_t n = 0; n < r.Frames(); ++n)
    if (std::abs(x(n / 48000.0L)) > std::abs(x(largest / 48000.0L)))
      largest = n;
  const long double gain = r.At(largest) / x(largest / 48000.0L);
  // Its bound on the peak may stand a little above the peak, never below.
  const long double a = std::pow(10.0L, -6.0L / 20) / highest;
  EXPECT_LE(gain, a * (1 + 1e-6L));
  EXPECT_GE(gain, a * 0.995L);
  for (std::size_t n = 0; n < r.Frames(); ++n)
    ASSERT_NEAR(r.At(n), static_cast<double>(gain * x(n / 48000.0L)), 2 * 0x1p-23) << n;
}

// The J-test in the format's own steps: +A +A -A -A at a quarter of the
// rate, one step lower in the second half of every 192 frames.
TEST(SignalComposites, TheJTestIsInWholeStepsOfItsFormat)
{
  for (const auto& [format, steps] : {std::pair{SampleFormat::s16, 32767.0}, std::pair{SampleFormat::s24, 8388607.0},
                                     std::pair{SampleFormat::f32, 8388607.0}}) {
    signals::Request request = Request("jtest", 48000, format);
    request.outputs = 1;
    request.dither = true;  // asked for, and not applied: it would hide the lowest bit
    request.dbfs = -3;
    const Rendered r = Render(request, 960);
    ASSERT_EQ(r.why, "");
    const double a = std::nearbyint(steps * std::pow(10.0, -3 / 20.0) / std::sqrt(2.0));
    for (std::size_t n = 0; n < r.Frames(); ++n) {
      const double v = (n % 4 < 2 ? a : -a) - (n % 192 < 96 ? 0 : 1);
      if (format == SampleFormat::f32)
        EXPECT_EQ(r.At(n), static_cast<float>(v / steps)) << n;
      else
        EXPECT_EQ(r.At(n), v) << n;
    }
  }
}

}  // namespace
