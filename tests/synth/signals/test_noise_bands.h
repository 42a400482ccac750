// Third-octave analysis for the noise tests: power per band from a spectrum,
// compared with the line f^slope over the same bins.
#pragma once

#include <cmath>
#include <vector>

namespace noise_test {

// Centres 1000 * 2^(n/3) Hz, from the 25 Hz band to the 16 kHz band.
inline std::vector<double> ThirdOctaveCentres()
{
  std::vector<double> centres;
  for (int n = -16; n <= 12; ++n)
    centres.push_back(1000.0 * std::exp2(n / 3.0));
  return centres;
}

// power[k] is the density at k * bin_hz. Returns, per band, 10 log10 of the
// band's power over the line's summed over the same bins, less the mean of
// those figures over all bands (the level is not the slope's business).
inline std::vector<double> BandErrorsDb(const std::vector<double>& power, double bin_hz, int slope)
{
  std::vector<double> errors;
  double mean = 0;
  for (double centre : ThirdOctaveCentres()) {
    const double low = centre * std::exp2(-1.0 / 6), high = centre * std::exp2(1.0 / 6);
    double measured = 0, line = 0;
    for (auto k = static_cast<std::size_t>(std::ceil(low / bin_hz)); k * bin_hz < high && k < power.size(); ++k) {
      measured += power[k];
      line += std::pow(k * bin_hz, slope);
    }
    errors.push_back(10.0 * std::log10(measured / line));
    mean += errors.back();
  }
  mean /= static_cast<double>(errors.size());
  for (double& e : errors)
    e -= mean;
  return errors;
}

}  // namespace noise_test
