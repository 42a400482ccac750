// The level law, its refusals, the fades, the dither and the outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/synth/signals/rendered.h"

namespace {

using namespace signaltest;
using signals::SampleFormat;

double Rms(const Rendered& r)
{
  long double sum = 0;
  for (std::size_t n = 0; n < r.Frames(); ++n)
    sum += static_cast<long double>(r.At(n)) * r.At(n);
  return static_cast<double>(std::sqrt(sum / r.Frames()));
}

// The level named in "...the highest level that fits is X dBFS".
double HighestNamed(const std::string& why)
{
  const std::size_t at = why.find("fits is ");
  return at == std::string::npos ? NAN : std::atof(why.c_str() + at + 8);
}

// AES17: 0 dBFS is a full-scale sine's RMS, so a square at L has the RMS of
// a sine at L; measured over whole periods (1 kHz at 48000: 48 frames).
TEST(SignalLevels, TheRmsIsASinesAtTheLevel)
{
  for (const char* name : {"sine", "square", "triangle", "sawtooth"})
    for (const double dbfs : {-20.0, -3.0}) {
      signals::Request request = Request(name, 48000, SampleFormat::f32);
      request.outputs = 1;
      request.dbfs = dbfs;
      const Rendered r = Render(request, 48000);
      ASSERT_EQ(r.why, "") << name;
      EXPECT_NEAR(20 * std::log10(Rms(r) * std::sqrt(2.0)), dbfs, 1e-4) << name;
    }
}

// The highest level a refusal names fits, with a peak at most full scale;
// a hundredth of a dB more is refused. The square's band-limited peak
// (Gibbs) keeps it well below the +3.01 dBFS of a full-scale square.
TEST(SignalLevels, ARefusalNamesTheHighestLevelThatFits)
{
  struct Case {
    const char* name;
    SampleFormat format;
    bool dither;
    double asked;
  };
  const Case cases[] = {
      {"square", SampleFormat::s16, false, 3.02},  {"square", SampleFormat::s24, true, 3.02},
      {"sine", SampleFormat::s16, true, 0},        {"sawtooth", SampleFormat::f32, false, 3},
      {"smpte", SampleFormat::s16, false, 0.01},   {"cea2010", SampleFormat::f32, false, 1},
  };
  for (const Case& c : cases) {
    signals::Request request = Request(c.name, 44100, c.format);
    request.dither = c.dither;
    request.dbfs = c.asked;
    request.outputs = 1;
    std::string why;
    EXPECT_EQ(signals::Rendering::Make(request, why), nullptr) << c.name;
    const double highest = HighestNamed(why);
    ASSERT_FALSE(std::isnan(highest)) << why;
    EXPECT_LT(highest, c.asked) << why;
    request.dbfs = highest + 0.01;
    EXPECT_EQ(signals::Rendering::Make(request, why), nullptr) << c.name << " at " << request.dbfs;
    request.dbfs = highest;
    const Rendered r = Render(request, 44100);
    ASSERT_EQ(r.why, "") << c.name << " at " << highest;
    double peak = 0;
    for (const double v : r.samples)
      peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, Steps(c.format)) << c.name;
    // Not far below full scale: the bound is tight.
    EXPECT_GT(peak, Steps(c.format) * 0.98) << c.name;
  }
  if (::testing::Test::HasFailure())
    return;
  // A 1 kHz square at 44100 Hz: the odd partials 1..21 of 4 / (pi k). Its
  // level is the sine whose RMS it has, its peak found on a fine grid.
  long double power = 0, peak = 0;
  for (int k = 1; k <= 21; k += 2)
    power += std::pow(4 / (kPi * k), 2);
  for (int i = 0; i < 200000; ++i) {
    long double v = 0;
    for (int k = 1; k <= 21; k += 2)
      v += 4 / (kPi * k) * std::sin(2 * kPi * k * i / 200000);
    peak = std::max(peak, std::abs(v));
  }
  const double expected = static_cast<double>(20 * std::log10(std::sqrt(power) / peak));
  signals::Request request = Request("square", 44100, SampleFormat::f32);
  request.dbfs = 3.02;
  std::string why;
  signals::Rendering::Make(request, why);
  EXPECT_LE(HighestNamed(why), expected) << why;
  EXPECT_GE(HighestNamed(why), expected - 0.03) << why;
}

// The fades: sin^2 over the first and last F frames, so the first and last
// samples are 0 and the envelope never passes the fade's.
TEST(SignalLevels, FadesRiseAndFallAsARaisedCosine)
{
  signals::Request request = Request("sine", 48000, SampleFormat::f32);
  request.outputs = 1;
  request.dbfs = 0;
  request.fade_ms = 5;  // 240 frames
  request.seconds = 0.1;
  request.freqs = {*signals::ParseHz("1000")};
  const Rendered r = Render(request, 48000);
  ASSERT_EQ(r.Frames(), 4800u);
  for (std::size_t n = 0; n < r.Frames(); ++n) {
    const std::size_t from_end = std::min(n, r.Frames() - 1 - n);
    const long double w = from_end < 240 ? std::pow(std::sin(kPi * from_end / 480), 2) : 1.0L;
    ExpectSample(SampleFormat::f32, r.At(n), w * std::sin(2 * kPi * (n % 48) / 48), "frame " + std::to_string(n));
  }
  EXPECT_EQ(r.At(0), 0);
  EXPECT_EQ(r.At(r.Frames() - 1), 0);

  // An endless one stopped: the fade from the next frame, then nothing.
  request.seconds = 0;
  std::string why;
  auto rendering = signals::Rendering::Make(request, why);
  std::vector<float> out(1000);
  EXPECT_EQ(rendering->NextFloats(out.data(), 1000), 1000u);
  EXPECT_FALSE(rendering->Done());
  rendering->Stop();
  EXPECT_EQ(rendering->NextFloats(out.data(), 1000), 240u);
  EXPECT_TRUE(rendering->Done());
  EXPECT_EQ(out[239], 0.0f);
  EXPECT_NEAR(out[0], std::sin(2 * kPi * (1000 % 48) / 48), 1e-3);
}

// TPDF dither: within one step of the undithered value either way, zero on
// average, and there; outputs off stay exact zeros.
TEST(SignalLevels, DitherAndOutputs)
{
  signals::Request request = Request("sine", 48000, SampleFormat::s16);
  request.dither = true;
  request.outputs = 6;
  request.on = 0b001001;  // FL, LFE
  const Rendered r = Render(request, 48000);
  ASSERT_EQ(r.why, "");
  const double a = 32767 * std::pow(10.0, -20 / 20.0);
  long double sum = 0;
  int changed = 0;
  for (std::size_t n = 0; n < r.Frames(); ++n) {
    const double exact = a * std::sin(2 * kPi * (n % 48) / 48);
    for (int c : {0, 3}) {
      EXPECT_LE(std::abs(r.At(n, c) - exact), 1.5) << n;
      sum += r.At(n, c) - exact;
      changed += r.At(n, c) != std::nearbyint(exact);
    }
    for (int c : {1, 2, 4, 5})
      ASSERT_EQ(r.At(n, c), 0) << n << " output " << c;
  }
  EXPECT_NEAR(static_cast<double>(sum / (2 * r.Frames())), 0, 0.02);
  EXPECT_GT(changed, 10000);
}

}  // namespace
