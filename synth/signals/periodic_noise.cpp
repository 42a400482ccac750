// Periodic noise: one period of N frames (a power of two) whose DFT has
// every bin at exactly the colour's magnitude with a random phase, so an
// analyser of length N sees the line with no variance. Bin k (0 < k < N/2)
// has magnitude A (white) or A / sqrt(k) (pink: density 1/f); bin N - k is
// its conjugate; bin N/2 is real with a random sign; DC is 0. A sets the
// RMS to 1 exactly (Parseval: mean square = sum |X_k|^2 / N^2).
#include <cmath>
#include <complex>
#include <stdexcept>

#include "synth/random.h"
#include "synth/signals/noise_colours.h"
#include "synth/signals/periodic_fft.h"

namespace signals {

std::vector<double> PeriodicNoise(NoiseColour colour, std::size_t period, double rate, std::uint64_t seed)
{
  if (colour != NoiseColour::white && colour != NoiseColour::pink)
    throw std::invalid_argument("periodic noise is white or pink");
  if (period < 2 || (period & (period - 1)) != 0)
    throw std::invalid_argument("a noise period must be a power of two, at least 2");
  if (!(rate > 0))
    throw std::invalid_argument("noise needs a positive rate");
  const bool pink = colour == NoiseColour::pink;
  auto magnitude = [pink](std::size_t k) { return pink ? 1.0 / std::sqrt(static_cast<double>(k)) : 1.0; };

  const std::size_t half = period / 2;
  double power = 0;  // sum of |X_k|^2 over all N bins before scaling
  for (std::size_t k = 1; k < half; ++k)
    power += 2.0 * magnitude(k) * magnitude(k);
  power += magnitude(half) * magnitude(half);
  const double scale = static_cast<double>(period) / std::sqrt(power);

  RandomSource random(seed);
  std::vector<std::complex<double>> bins(period);
  for (std::size_t k = 1; k < half; ++k) {
    const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>(random.NextU32()) * 0x1p-32;
    bins[k] = std::polar(scale * magnitude(k), angle);
    bins[period - k] = std::conj(bins[k]);
  }
  bins[half] = (random.NextU32() >> 31 ? -1.0 : 1.0) * scale * magnitude(half);
  Fft(bins, true);
  std::vector<double> out(period);
  for (std::size_t n = 0; n < period; ++n)
    out[n] = bins[n].real() / static_cast<double>(period);
  return out;
}

}  // namespace signals
