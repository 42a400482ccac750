// Noise of every colour for the measurement signals: one channel at one rate,
// in units where full scale is 1.0, so a full-scale sine has RMS 1/sqrt(2)
// and every noise here has RMS 1.0. Not the classic programme's noise.
//
// Peaks are bounded by construction, never by hope:
//   white     uniform on [-sqrt(3), sqrt(3)): PeakBound sqrt(3), crest 4.77 dB;
//   gaussian  Box-Muller from 32-bit draws, whose radius cannot pass
//             sqrt(2 ln 2^32) = 6.660: PeakBound 6.660, crest 16.47 dB;
//   pink, brown, blue, violet  a linear filter of the uniform white, so
//             |y| <= sqrt(3) sum|h|; where that would allow more than 6.660
//             (pink, brown) the output is held at 6.660 (16.47 dB crest),
//             which a sum of uniforms with RMS 1 passes less often than
//             2 exp(-6.66^2 / 2) = 4.6e-10 of its samples (a uniform is
//             strictly sub-Gaussian); blue and violet stay under their own
//             bound, about 2.9 (9.3 dB), and are never held;
//   st2095    the standard's own peak limit, 9 dB above its level: 3.986.
// So -20 dBFS RMS (0.0707 of full scale) peaks at most at 0.47 of full scale,
// and every colour fits up to -13.5 dBFS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace signals {

enum class NoiseColour { white, gaussian, pink, brown, blue, violet, st2095 };

// One channel of noise at one rate, RMS 1.0 (a full-scale sine has RMS
// 1/sqrt(2) in these units).
class NoiseSource {
public:
  virtual ~NoiseSource() = default;
  virtual void Fill(double* out, std::size_t frames) = 0;
  // |sample| never exceeds this (RMS units), for any seed and length.
  virtual double PeakBound() const = 0;
};

// The same colour, rate and seed always give the same samples (st2095, the
// standard's one sequence, takes no seed). The sloped colours fit their
// filter for the rate here, a few milliseconds. Throws std::invalid_argument
// for a rate under 1000 Hz.
std::unique_ptr<NoiseSource> MakeNoise(NoiseColour colour, double rate, std::uint64_t seed);

// One period (`period` frames, a power of two) of white or pink periodic
// noise, RMS 1.0; it repeats. Throws std::invalid_argument for another
// colour or a period that is not a power of two of at least 2.
std::vector<double> PeriodicNoise(NoiseColour colour, std::size_t period, double rate, std::uint64_t seed);

}  // namespace signals
