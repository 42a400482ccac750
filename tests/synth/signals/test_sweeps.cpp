// The sweeps sample for sample against their formulas, and the inverse
// filter against what it is for: the sweep through it is a unit impulse.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "synth/signals/sweeps.h"
#include "tests/synth/signals/rendered.h"

namespace {

using namespace signaltest;
using signals::SampleFormat;

TEST(SignalSweeps, EachSampleIsTheFormulaForItsLength)
{
  struct Case {
    const char* name;
    long double f1, f2, T;
    int rate;
    SampleFormat format;
  };
  const Case cases[] = {
      {"exp-sweep", 20, 20000, 1, 48000, SampleFormat::s24},
      {"exp-sweep", 100, 10000, 0.5L, 44100, SampleFormat::s16},
      {"exp-sweep", 20, 90000, 2, 192000, SampleFormat::f32},
      {"lin-sweep", 100, 10000, 1, 44100, SampleFormat::s16},
      {"lin-sweep", 15000, 50, 0.7L, 96000, SampleFormat::f32},  // falling
  };
  for (const Case& c : cases) {
    signals::Request request = Request(c.name, c.rate, c.format);
    request.from = static_cast<double>(c.f1);
    request.to = static_cast<double>(c.f2);
    request.seconds = static_cast<double>(c.T);
    request.outputs = 1;
    request.dbfs = -3;
    const Rendered r = Render(request, 1u << 30);
    ASSERT_EQ(r.why, "") << c.name;
    const bool exponential = std::string(c.name) == "exp-sweep";
    // The synchronised sweep: L = round(F1 T / ln(F2/F1)) / F1, lasting L ln(F2/F1).
    const long double L = std::nearbyint(c.f1 * c.T / std::log(c.f2 / c.f1)) / c.f1;
    const long double length = exponential ? L * std::log(c.f2 / c.f1) : c.T;
    ASSERT_EQ(r.Frames(), static_cast<std::size_t>(std::nearbyint(length * c.rate))) << c.name;
    const long double amplitude = std::pow(10.0L, -3.0L / 20);
    for (std::size_t n = 0; n < r.Frames(); ++n) {
      const long double t = static_cast<long double>(n) / c.rate;
      const long double cycles =
          exponential ? c.f1 * L * std::exp(t / L) : c.f1 * t + (c.f2 - c.f1) * t * t / (2 * c.T);
      const long double x = std::sin(2 * kPi * (cycles - std::floor(cycles)));
      ExpectSample(c.format, r.At(n), amplitude * x, std::string(c.name) + " frame " + std::to_string(n));
      if (::testing::Test::HasFailure())
        return;
    }
  }
}

// |DFT at f| of a sequence.
long double Magnitude(const std::vector<double>& x, long double f, int rate)
{
  std::complex<long double> sum = 0;
  for (std::size_t n = 0; n < x.size(); ++n)
    sum += static_cast<long double>(x[n]) * std::polar(1.0L, -2 * kPi * std::fmod(f * n, rate) / rate);
  return std::abs(sum);
}

TEST(SignalSweeps, TheSweepThroughItsInverseIsAUnitImpulseOverItsBand)
{
  for (const char* name : {"exp-sweep", "lin-sweep"}) {
    signals::Request request = Request(name, 48000, SampleFormat::f32);
    request.from = 50;
    request.to = 16000;
    request.seconds = 2;
    request.outputs = 1;
    request.dbfs = -10;
    const Rendered r = Render(request, 1u << 30);
    ASSERT_EQ(r.why, "");
    std::string why;
    const double gain = signals::Rendering::Make(request, why)->Gain();
    const std::vector<double> inverse = signals::InverseFilter(request, gain);
    ASSERT_EQ(inverse.size(), r.Frames());
    // The convolution's spectrum is the product of the two; the sweep's
    // abrupt ends leave a ripple of a tenth of a dB or two away from them.
    for (const long double f : {400.0L, 1000.0L, 4000.0L, 10000.0L}) {
      const long double db = 20 * std::log10(Magnitude(r.samples, f, 48000) * Magnitude(inverse, f, 48000));
      EXPECT_NEAR(static_cast<double>(db), 0.0, 0.25) << name << " at " << static_cast<double>(f) << " Hz";
    }
  }
}

}  // namespace
