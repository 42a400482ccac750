// The discrete Fourier transform of a power-of-two length, for periodic noise
// and for measuring spectra: X[k] = sum_n x[n] e^(-2 pi i k n / N), and with
// `inverse` the same sum with e^(+...), not divided by N.
#pragma once

#include <complex>
#include <vector>

namespace signals {

// Throws std::invalid_argument unless x.size() is a power of two.
void Fft(std::vector<std::complex<double>>& x, bool inverse = false);

}  // namespace signals
