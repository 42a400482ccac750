// SMPTE ST 2095-1 calibration pink noise. Its recipe, step by step:
//   1. A linear congruential generator of period P = 2^19 frames up to 48 kHz,
//      2^20 at 88.2 and 96 kHz, 2^21 above: s <- (1664525 s + c) mod P from
//      s = 0, c = 52737 (163841 for 2^20 above 48 kHz), each step giving
//      white = 2 s / (P - 1) - 1.
//   2. Pinking: five one-pole low-passes of the white, l_i <- a_i l_i + b_i white,
//      summed with 0.0342675832159306 white and 0.0088766118009356 times the
//      previous frame's white.
//   3. A band-pass in series: a 4th-order Butterworth high-pass at 10 Hz as two
//      matched-z biquads (pole damping cos 67.5 and cos 22.5 degrees, unit
//      gain at half the rate), then a 4th-order Butterworth low-pass at
//      22.4 kHz as two bilinear biquads (Q 1.306563 and 0.541196), each biquad
//      in direct form II.
//   4. Peaks held at +-10^(-9.5/20) of full scale.
// Its filters take pi as 3.141592654, and so do these.
// The result has RMS -21.5 dB re full scale (-18.5 dB re a full-scale sine).
// The standard's generator has no seed: every run is the same sequence.
// Where 22.4 kHz is at or past half the rate (44.1 kHz) the standard's
// low-pass is the identity, and it is left out: its direct form II, with both
// poles on the unit circle there, would only accumulate rounding.
#include "synth/signals/st2095.h"

#include <cmath>

namespace signals {
namespace {

constexpr double kPi = 3.141592654;  // the standard's own value, to keep its coefficients
constexpr double kHighPassHz = 10.0;
constexpr double kLowPassHz = 22400.0;

struct Pole {
  double a, b;
};
constexpr Pole kPinking[5] = {{0.9994551, 0.00198166688621989},
                              {0.9969859, 0.00263702334184061},
                              {0.9844470, 0.00643213710202331},
                              {0.9161757, 0.01438952538362820},
                              {0.6563399, 0.02698408541064610}};
constexpr double kDirect = 0.0342675832159306;
constexpr double kDelayed = 0.0088766118009356;

}  // namespace

double St2095Noise::Biquad::Run(double x)
{
  const double w = x - a1 * w1 - a2 * w2;
  const double y = b0 * w + b1 * w1 + b2 * w2;
  w2 = w1;
  w1 = w;
  return y;
}

St2095Noise::St2095Noise(double rate)
{
  const std::uint32_t period = rate > 96000 ? 1u << 21 : rate > 48000 ? 1u << 20 : 1u << 19;
  mask_ = period - 1;
  step_ = period == (1u << 20) ? 163841 : 52737;
  scale_ = 2.0 / static_cast<double>(mask_);
  max_amp_ = std::pow(10.0, kPeakDbfs / 20.0);
  to_units_ = std::sqrt(2.0) * std::pow(10.0, -kLevelDbfs / 20.0);

  const double w0t = 2.0 * kPi * kHighPassHz / rate;
  auto high = [w0t](double damping, double turn) {
    Biquad q{};
    q.a1 = -2.0 * std::exp(-damping * w0t) * std::cos(turn * w0t);
    q.a2 = std::exp(2.0 * -damping * w0t);
    q.b0 = (1.0 - q.a1 + q.a2) / 4.0;
    q.b1 = -2.0 * q.b0;
    q.b2 = q.b0;
    return q;
  };
  high1_ = high(0.3826835, 0.9238795);
  high2_ = high(0.9238795, 0.3826835);
  if (kLowPassHz < rate / 2.0) {
    const double k = std::tan(2.0 * kPi * kLowPassHz / rate / 2.0);
    const double k2 = k * k;
    auto low = [k, k2](double q_factor) {
      const double d = k2 + k / q_factor + 1.0;
      Biquad q{};
      q.a1 = 2.0 * (k2 - 1.0) / d;
      q.a2 = (k2 - k / q_factor + 1.0) / d;
      q.b0 = k2 / d;
      q.b1 = 2.0 * q.b0;
      q.b2 = q.b0;
      return q;
    };
    low1_ = low(1.306563);
    low2_ = low(0.541196);
  } else {
    low1_ = low2_ = Biquad{1.0, 0.0, 0.0, 0.0, 0.0};
  }
}

double St2095Noise::PeakBound() const { return max_amp_ * to_units_; }

void St2095Noise::Fill(double* out, std::size_t frames)
{
  for (std::size_t n = 0; n < frames; ++n) {
    state_ = (1664525u * state_ + step_) & mask_;
    const double white = static_cast<double>(state_) * scale_ - 1.0;
    for (int i = 0; i < 5; ++i)
      lp_[i] = kPinking[i].a * lp_[i] + kPinking[i].b * white;
    double pink = lp_[0];
    for (int i = 1; i < 6; ++i)
      pink += lp_[i];
    pink += white * kDirect;
    lp_[5] = white * kDelayed;
    pink = low2_.Run(low1_.Run(high2_.Run(high1_.Run(pink))));
    pink = pink > max_amp_ ? max_amp_ : pink < -max_amp_ ? -max_amp_ : pink;
    out[n] = pink * to_units_;
  }
}

}  // namespace signals
