// The tones sample for sample against their Fourier series summed here, and
// their phase exact over a long run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/synth/signals/rendered.h"

namespace {

using namespace signaltest;
using signals::SampleFormat;

// Amplitude of harmonic k (cosine, sine parts) of each tone at unit amplitude.
struct Coefficients {
  long double cos_part = 0, sin_part = 0;
};
Coefficients Harmonic(const std::string& name, int k, long double duty)
{
  const long double pk = kPi * k;
  if (name == "sine")
    return {0, k == 1 ? 1.0L : 0.0L};
  if (name == "square")  // +1 for the first `duty` of the cycle, -1 after, its mean removed
    return {2 * std::sin(2 * pk * duty) / pk, 2 * (1 - std::cos(2 * pk * duty)) / pk};
  if (name == "triangle")
    return {0, k % 2 ? (k % 4 == 1 ? 8 : -8) / (pk * kPi * k) : 0.0L};
  return {0, (k % 2 ? 2 : -2) / pk};  // sawtooth
}

TEST(SignalTones, EachSampleIsItsSeriesBelowHalfTheRate)
{
  struct Case {
    const char* name;
    const char* freq;
    long double hz;
    std::uint64_t units, per_hz;  // hz exactly, as units / per_hz
    double duty;
    int rate;
    SampleFormat format;
    std::size_t frames;
  };
  const Case cases[] = {
      {"sine", "1000", 1000, 1000, 1, 50, 44100, SampleFormat::s16, 20000},
      {"sine", "997.31", 997.31L, 99731, 100, 50, 48000, SampleFormat::s24, 20000},
      {"square", "1000", 1000, 1000, 1, 50, 44100, SampleFormat::f32, 20000},
      {"square", "1500.5", 1500.5L, 15005, 10, 25, 96000, SampleFormat::s24, 20000},
      {"square", "50", 50, 50, 1, 50, 192000, SampleFormat::f32, 1500},  // 1919 partials, no table
      {"triangle", "440", 440, 440, 1, 50, 44100, SampleFormat::s24, 20000},
      {"sawtooth", "1234.5", 1234.5L, 12345, 10, 50, 192000, SampleFormat::f32, 20000},
      {"sawtooth", "7001", 7001, 7001, 1, 50, 48000, SampleFormat::s16, 20000},
  };
  for (const Case& c : cases) {
    signals::Request request = Request(c.name, c.rate, c.format);
    request.freqs = {*signals::ParseHz(c.freq)};
    request.duty = c.duty;
    request.dbfs = -7;
    const Rendered r = Render(request, c.frames);
    ASSERT_EQ(r.why, "") << c.name;
    std::vector<Coefficients> h;
    long double power = 0;
    for (int k = 1; k * c.hz < c.rate / 2.0L; ++k) {
      h.push_back(Harmonic(c.name, k, c.duty / 100.0L));
      power += h.back().cos_part * h.back().cos_part + h.back().sin_part * h.back().sin_part;
    }
    // The RMS law: a sine's amplitude at the level, over the tone's sqrt(2) RMS.
    const long double amplitude = std::pow(10.0L, -7.0L / 20) / std::sqrt(power);
    for (std::size_t n = 0; n < r.Frames(); ++n) {
      long double x = 0;
      for (std::size_t i = 0; i < h.size(); ++i) {
        // The phase of harmonic k at frame n, k n f / rate cycles, reduced exactly.
        const std::uint64_t cycle = c.per_hz * static_cast<std::uint64_t>(c.rate);
        const long double w = 2 * kPi * static_cast<long double>((i + 1) * n * c.units % cycle) / cycle;
        x += h[i].cos_part * std::cos(w) + h[i].sin_part * std::sin(w);
      }
      ExpectSample(c.format, r.At(n), amplitude * x, std::string(c.name) + " " + c.freq + " frame " + std::to_string(n));
      if (::testing::Test::HasFailure())
        return;
    }
  }
}

// A phase kept in floating point drifts by rounding each frame; kept
// exactly, it comes back to the very same sample after its period: for
// 997.31 Hz at 48000 Hz, 4800000 frames (100 s; 99731 cycles).
TEST(SignalTones, TheSineComesBackExactlyAfterItsPeriod)
{
  signals::Request request = Request("sine", 48000, SampleFormat::f32);
  request.freqs = {*signals::ParseHz("997.31")};
  request.seconds = 101;
  request.outputs = 1;
  std::string why;
  auto rendering = signals::Rendering::Make(request, why);
  ASSERT_TRUE(rendering) << why;
  std::vector<float> first(1000), later(1000), skip(100000);
  rendering->NextFloats(first.data(), first.size());
  for (std::size_t done = first.size(); done < 4800000; done += skip.size())
    rendering->NextFloats(skip.data(), std::min<std::size_t>(skip.size(), 4800000 - done));
  rendering->NextFloats(later.data(), later.size());
  EXPECT_EQ(first, later);
}

}  // namespace
