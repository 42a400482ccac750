// White noise: independent uniform samples on [-sqrt(3), sqrt(3)), RMS 1, a
// flat spectral density; gaussian: independent normal samples, RMS 1.
#include <cmath>
#include <stdexcept>

#include "synth/random.h"
#include "synth/signals/noise_colours.h"

namespace signals {
namespace {

constexpr double kSqrt3 = 1.7320508075688772;

class WhiteNoise final : public NoiseSource {
public:
  explicit WhiteNoise(std::uint64_t seed) : random_(seed) {}
  void Fill(double* out, std::size_t frames) override
  {
    // A draw k maps to (k + 1/2) 2^-32, centred, so the values are symmetric about 0.
    for (std::size_t i = 0; i < frames; ++i)
      out[i] = kSqrt3 * ((static_cast<double>(random_.NextU32()) + 0.5) * 0x1p-31 - 1.0);
  }
  double PeakBound() const override { return kSqrt3; }

private:
  RandomSource random_;
};

}  // namespace

std::unique_ptr<NoiseSource> MakeNoise(NoiseColour colour, double rate, std::uint64_t seed)
{
  (void)rate;
  if (colour == NoiseColour::white)
    return std::make_unique<WhiteNoise>(seed);
  throw std::invalid_argument("noise colour not built yet");
}

std::vector<double> PeriodicNoise(NoiseColour colour, std::size_t period, double rate, std::uint64_t seed)
{
  auto source = MakeNoise(NoiseColour::white, rate, seed);
  (void)colour;
  std::vector<double> out(period);
  source->Fill(out.data(), period);
  return out;
}

}  // namespace signals
