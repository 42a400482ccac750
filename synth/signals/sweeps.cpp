// The sweeps, from F1 (--from) to F2 (--to), in full-scale units:
//   exp-sweep  the synchronised exponential sweep
//                x(t) = sin(2 pi F1 L e^(t/L)),
//                L = round(F1 T / ln(F2/F1)) / F1,
//              lasting L ln(F2/F1) (near the --seconds T asked for). F1 L is
//              a whole number, so x(0) = 0 and the phase is written
//              2 pi F1 L (e^(t/L) - 1), which keeps its precision; each
//              harmonic's response then lines up with the fundamental's.
//              Its frequency at t is F1 e^(t/L).
//   lin-sweep  x(t) = sin(2 pi (F1 t + (F2 - F1) t^2 / (2 T))), lasting T.
// Sample n is x(n / rate), for round(length x rate) samples. RMS law: both
// are sines of constant amplitude.
#include "synth/signals/sweeps.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "synth/signals/tones.h"

namespace signals {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct SweepLaw {
  bool exponential = true;
  double f1 = 0, f2 = 0, length = 0;  // seconds
  double L = 0;                       // exponential: seconds per e-fold of frequency
  double rate = 0;

  // Cycles since the start at frame n.
  double Cycles(std::uint64_t n) const
  {
    const double t = static_cast<double>(n) / rate;
    return exponential ? f1 * L * std::expm1(t / L) : f1 * t + (f2 - f1) * t * t / (2 * length);
  }
  double Value(std::uint64_t n) const
  {
    const double c = Cycles(n);
    return std::sin(2 * kPi * (c - std::floor(c)));
  }
  std::uint64_t Frames() const { return static_cast<std::uint64_t>(std::nearbyint(length * rate)); }
};

// The law, or false with `why` said.
bool LawOf(const Request& request, SweepLaw& law, std::string& why)
{
  law.exponential = request.name == "exp-sweep";
  law.f1 = request.from;
  law.f2 = request.to;
  law.rate = request.rate;
  for (const auto& [option, hz] : {std::pair{"from", request.from}, std::pair{"to", request.to}}) {
    why = BelowHalfRate(option, hz, request.rate);
    if (!why.empty())
      return false;
  }
  const double T = request.seconds > 0 ? request.seconds : 10;
  if (law.exponential) {
    if (!(law.f2 > law.f1)) {
      why = "--signal exp-sweep rises: --to must be above --from";
      return false;
    }
    const double whole = std::nearbyint(law.f1 * T / std::log(law.f2 / law.f1));
    if (whole < 1) {
      why = "--seconds is too short for an exponential sweep from --from to --to: it needs F1 x T / ln(F2/F1) "
            "of at least 0.5";
      return false;
    }
    law.L = whole / law.f1;
    law.length = law.L * std::log(law.f2 / law.f1);
  } else {
    law.length = T;
  }
  if (law.Frames() < 1) {
    why = "--seconds is shorter than one frame";
    return false;
  }
  return true;
}

class Sweep final : public Signal {
public:
  explicit Sweep(const SweepLaw& sweep) : law_(sweep)
  {
    frames = sweep.Frames();
    law = LevelLaw::rms;
    level = 1;
    peak = 1;
  }
  void Fill(double* out, std::size_t count) override
  {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = n_ + i < frames ? law_.Value(n_ + i) : 0.0;
    n_ += count;
  }

private:
  SweepLaw law_;
  std::uint64_t n_ = 0;
};

}  // namespace

std::unique_ptr<Signal> MakeSweep(const Request& request, std::string& why)
{
  SweepLaw law;
  if (!LawOf(request, law, why))
    return nullptr;
  return std::make_unique<Sweep>(law);
}

std::vector<double> InverseFilter(const Request& request, double gain)
{
  SweepLaw law;
  std::string why;
  if (!LawOf(request, law, why))
    return {};
  const std::uint64_t N = law.Frames();
  std::vector<double> sweep(N), inverse(N);
  for (std::uint64_t n = 0; n < N; ++n)
    sweep[n] = law.Value(n);
  // The energy an exponential sweep gives each frequency falls as 1 / f:
  // reversed, the sweep starts at F2, and its envelope e^(-t/L) falls with
  // the frequency as f / F2.
  for (std::uint64_t n = 0; n < N; ++n)
    inverse[n] = sweep[N - 1 - n] * (law.exponential ? std::exp(-static_cast<double>(n) / law.rate / law.L) : 1.0);
  // |X(f0) I(f0)| = 1 at the band's centre, f0 the geometric (exponential)
  // or arithmetic (linear) mean of F1 and F2.
  const double f0 = law.exponential ? std::sqrt(law.f1 * law.f2) : (law.f1 + law.f2) / 2;
  std::complex<long double> x = 0, y = 0;
  for (std::uint64_t n = 0; n < N; ++n) {
    const long double w = -2 * kPi * std::fmod(f0 * static_cast<double>(n), law.rate) / law.rate;
    const std::complex<long double> e(std::cos(w), std::sin(w));
    x += static_cast<long double>(sweep[n]) * e;
    y += static_cast<long double>(inverse[n]) * e;
  }
  const double scale = 1.0 / (gain * static_cast<double>(std::abs(x * y)));
  for (double& v : inverse)
    v *= scale;
  return inverse;
}

}  // namespace signals
