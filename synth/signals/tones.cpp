// The tones, each the sum of its Fourier series up to the last partial
// below half the rate, so nothing aliases (phase 2 pi c, c the exact phase
// in cycles of the fundamental f, theta = 2 pi c):
//   sine      sin(theta)
//   square    +1 for c in [0, D), -1 for the rest of the cycle (duty D), less
//             its mean 2D - 1: sum over k of A_k cos(k theta) + B_k sin(k theta),
//             A_k = 2 sin(2 pi k D) / (pi k), B_k = 2 (1 - cos(2 pi k D)) / (pi k);
//             at 50 % the odd harmonics 4 / (pi k) sin(k theta)
//   triangle  8 / pi^2 sum over odd k of (-1)^((k-1)/2) sin(k theta) / k^2,
//             rising through 0 at the start
//   sawtooth  2 / pi sum over k of (-1)^(k+1) sin(k theta) / k, rising from -1
//             to +1 over the cycle, through 0 at the start
// Each is made sample by sample from the exact phase with Clenshaw's
// recurrence (one sine and one cosine a sample), or, where the phase comes
// back to its start within 65536 frames, as one such period played over.
// Level: the RMS law, the level being sqrt(sum of (A_k^2 + B_k^2)).
//
// Two-tones and the multitone are sums of sines of their own frequencies,
// each on its exact phase; their level is their peak: for a two-tone the sum
// of its amplitudes (the peak of the two in phase, as the measurement
// standards have it), for a multitone its true peak, searched.
//   smpte  60 Hz and 7 kHz, amplitudes 4:1;  din  250 Hz and 8 kHz, 4:1;
//   ccif   19 kHz and 20 kHz, 1:1;  two-tone  --freq A,B at --ratio R (A:B)
//   multitone  --freq LIST (else the 31 third-octave centres 20 Hz..20 kHz)
//              at equal amplitudes with Schroeder's phases,
//              p_k = -pi k (k - 1) / N for the k-th of N tones, which keep
//              the crest factor low.
#include "synth/signals/tones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace signals {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint64_t kLongestTable = 65536;

std::string Hz(double hz)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", hz);
  return text;
}

// sum over k = 1..K of a_k cos(k theta) + b_k sin(k theta), Clenshaw's way.
double Series(const std::vector<double>& a, const std::vector<double>& b, double cycles)
{
  const double theta = 2 * kPi * cycles;
  const double c = std::cos(theta), s = std::sin(theta), twice_c = 2 * c;
  double ca1 = 0, ca2 = 0, cb1 = 0, cb2 = 0;
  for (std::size_t k = a.size(); k-- > 0;) {
    const double na = a[k] + twice_c * ca1 - ca2;
    ca2 = ca1;
    ca1 = na;
    const double nb = b[k] + twice_c * cb1 - cb2;
    cb2 = cb1;
    cb1 = nb;
  }
  return (ca1 * c - ca2) + cb1 * s;
}

class HarmonicTone final : public Signal {
public:
  HarmonicTone(ExactHz f, int rate, std::vector<double> cos_a, std::vector<double> sin_b)
      : phase_(f, rate), a_(std::move(cos_a)), b_(std::move(sin_b))
  {
    double power = 0, sum = 0, curvature = 0;
    for (std::size_t k = 0; k < a_.size(); ++k) {
      power += a_[k] * a_[k] + b_[k] * b_[k];
      const double m = std::hypot(a_[k], b_[k]);
      sum += m;
      curvature += m * double(k + 1) * double(k + 1);
    }
    law = LevelLaw::rms;
    level = std::sqrt(power);
    peak = std::min(sum, SearchedPeak(curvature));
    if (phase_.Period() <= kLongestTable) {
      ExactPhase p = phase_;
      table_.resize(p.Period());
      for (double& v : table_) {
        v = Series(a_, b_, p.Cycles());
        p.Advance();
      }
    }
  }

  void Fill(double* out, std::size_t frames) override
  {
    if (!table_.empty()) {
      for (std::size_t i = 0; i < frames; ++i) {
        out[i] = table_[at_];
        if (++at_ == table_.size())
          at_ = 0;
      }
      return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] = Series(a_, b_, phase_.Cycles());
      phase_.Advance();
    }
  }

private:
  // The continuous waveform's highest value on a grid of 32 points to the
  // highest partial's cycle, plus what the curvature allows between two
  // points (h^2 / 8 max|x''|). Its peaks stand beside its jumps (Gibbs): a
  // long series is searched only within 8 of its highest partial's cycles of
  // each place where the series' sign changes fastest.
  double SearchedPeak(double curvature) const
  {
    const double K = static_cast<double>(a_.size());
    const double h = 1.0 / (32 * K);
    double highest = 0;
    const auto look = [&](double from, double to) {
      for (double c = from; c < to; c += h)
        highest = std::max(highest, std::abs(Series(a_, b_, c - std::floor(c))));
    };
    if (a_.size() <= 64) {
      look(0, 1);
    } else {
      // The jumps are where the first derivative's series is largest: found
      // on a coarse grid, then searched finely.
      std::vector<std::pair<double, double>> slopes;
      for (int i = 0; i < 4096; ++i) {
        const double c = i / 4096.0;
        double d = 0;
        for (std::size_t k = 0; k < a_.size(); ++k) {
          const double w = 2 * kPi * double(k + 1) * c;
          d += double(k + 1) * (b_[k] * std::cos(w) - a_[k] * std::sin(w));
        }
        slopes.emplace_back(std::abs(d), c);
      }
      std::sort(slopes.rbegin(), slopes.rend());
      for (int j = 0; j < 4; ++j)
        look(slopes[j].second - 8 / K - 1.0 / 4096, slopes[j].second + 8 / K + 1.0 / 4096);
    }
    const double step = 2 * kPi * h;
    return highest + step * step / 8 * curvature;
  }

  ExactPhase phase_;
  std::vector<double> a_, b_;
  std::vector<double> table_;
  std::size_t at_ = 0;
};

}  // namespace

std::string BelowHalfRate(const char* option, double hz, int rate)
{
  if (hz > 0 && hz < rate / 2.0)
    return std::string();
  return std::string("--") + option + " " + Hz(hz) + " is not " +
         (hz <= 0 ? "above 0 Hz" : "below half the rate (" + Hz(rate / 2.0) + " Hz); a higher --rate takes it");
}

std::unique_ptr<Signal> MakeTone(const Request& request, std::string& why)
{
  const ExactHz f = request.freqs.empty() ? ExactHz{1000, 1} : request.freqs.front();
  if (request.freqs.size() > 1) {
    why = "--signal " + request.name + " takes one --freq";
    return nullptr;
  }
  why = BelowHalfRate("freq", f.Hz(), request.rate);
  if (!why.empty())
    return nullptr;
  // Partials strictly below half the rate.
  const std::size_t K = static_cast<std::size_t>(std::ceil(request.rate / 2.0 / f.Hz()) - 1);
  std::vector<double> a(K), b(K);
  if (request.name == "sine") {
    a.assign(1, 0);
    b.assign(1, 1);
  } else if (request.name == "square") {
    if (!(request.duty > 0 && request.duty < 100)) {
      why = "--duty takes a per cent above 0 and below 100, not " + Hz(request.duty);
      return nullptr;
    }
    const double D = request.duty / 100;
    for (std::size_t i = 0; i < K; ++i) {
      const double k = double(i + 1);
      if (request.duty == 50) {
        b[i] = (i % 2 == 0) ? 4 / (kPi * k) : 0;
      } else {
        a[i] = 2 * std::sin(2 * kPi * k * D) / (kPi * k);
        b[i] = 2 * (1 - std::cos(2 * kPi * k * D)) / (kPi * k);
      }
    }
  } else if (request.name == "triangle") {
    for (std::size_t i = 0; i < K; i += 2) {
      const double k = double(i + 1);
      b[i] = (i % 4 == 0 ? 8 : -8) / (kPi * kPi * k * k);
    }
  } else {  // sawtooth
    for (std::size_t i = 0; i < K; ++i)
      b[i] = (i % 2 == 0 ? 2 : -2) / (kPi * double(i + 1));
  }
  return std::make_unique<HarmonicTone>(f, request.rate, std::move(a), std::move(b));
}

SineSum::SineSum(const std::vector<Partial>& partials, int rate, bool searched) : partials_(partials)
{
  // A partial whose phase comes back within 65536 frames plays one period
  // over, made from the same exact phase.
  for (const Partial& p : partials_) {
    phases_.emplace_back(p.f, rate);
    std::vector<double> table;
    ExactPhase at = phases_.back();
    if (at.Period() <= kLongestTable) {
      table.resize(at.Period());
      for (double& v : table) {
        v = p.amplitude * std::sin(2 * kPi * at.Cycles() + p.phase);
        at.Advance();
      }
    }
    tables_.push_back(std::move(table));
  }
  at_.assign(partials_.size(), 0);
  law = LevelLaw::peak;
  peak = 0;
  for (const Partial& p : partials_)
    peak += std::abs(p.amplitude);
  if (searched)
    peak = PeakBound(partials_);
  level = peak;
}

void SineSum::Fill(double* out, std::size_t frames)
{
  std::fill(out, out + frames, 0.0);
  for (std::size_t j = 0; j < partials_.size(); ++j) {
    std::vector<double>& table = tables_[j];
    if (!table.empty()) {
      std::size_t& at = at_[j];
      for (std::size_t i = 0; i < frames; ++i) {
        out[i] += table[at];
        if (++at == table.size())
          at = 0;
      }
      continue;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] += partials_[j].amplitude * std::sin(2 * kPi * phases_[j].Cycles() + partials_[j].phase);
      phases_[j].Advance();
    }
  }
}

double SineSum::PeakBound(const std::vector<Partial>& partials)
{
  double sum = 0, curvature = 0, highest_hz = 0;
  std::uint64_t per_hz = 1;
  for (const Partial& p : partials) {
    sum += std::abs(p.amplitude);
    highest_hz = std::max(highest_hz, p.f.Hz());
    per_hz = std::max(per_hz, p.f.per_hz);
  }
  // The common period: 1 / gcd of the frequencies, in units of 1 / per_hz Hz.
  std::uint64_t g = 0;
  for (const Partial& p : partials) {
    g = std::gcd(g, p.f.units * (per_hz / p.f.per_hz));
    curvature += std::abs(p.amplitude) * (p.f.Hz() / highest_hz) * (p.f.Hz() / highest_hz);
  }
  if (g == 0 || highest_hz <= 0)
    return sum;
  const double period = double(per_hz) / double(g);  // seconds
  const double points = 16 * highest_hz * period;
  if (points * double(partials.size()) > 5e7)
    return sum;
  const auto at = [&](double t) {
    double v = 0;
    for (const Partial& p : partials)
      v += p.amplitude * std::sin(2 * kPi * std::fmod(p.f.Hz() * t, 1.0) + p.phase);
    return std::abs(v);
  };
  // Between two points h apart the sum can pass the higher by at most
  // h^2 / 8 max|x''|: a grid of 16 points to the highest partial's cycle,
  // then a grid 64 times finer around each point that comes within that.
  const double step = 2 * kPi / 16;  // radians of the highest partial between points
  const double between = step * step / 8 * curvature;
  const double h = 1 / (16 * highest_hz);
  const std::size_t count = static_cast<std::size_t>(std::ceil(period / h));
  std::vector<double> coarse(count);
  double highest = 0;
  for (std::size_t i = 0; i < count; ++i)
    highest = std::max(highest, coarse[i] = at(static_cast<double>(i) * h));
  double fine = highest;
  for (std::size_t i = 0; i < count; ++i)
    if (coarse[i] + between >= highest)
      for (int j = -64; j <= 64; ++j)
        fine = std::max(fine, at((static_cast<double>(i) + j / 64.0) * h));
  return std::min(sum, fine + between / (64.0 * 64.0));
}

std::unique_ptr<Signal> MakeTwoTone(const Request& request, std::string& why)
{
  std::vector<ExactHz> f;
  double ratio = request.ratio;
  if (request.name == "smpte") {
    f = {{60, 1}, {7000, 1}};
    ratio = 4;
  } else if (request.name == "din") {
    f = {{250, 1}, {8000, 1}};
    ratio = 4;
  } else if (request.name == "ccif") {
    f = {{19000, 1}, {20000, 1}};
    ratio = 1;
  } else {
    f = request.freqs;
    if (f.size() != 2) {
      why = "--signal two-tone needs --freq A,B: two frequencies";
      return nullptr;
    }
    if (!(ratio > 0) || !std::isfinite(ratio)) {
      why = "--ratio takes a ratio of amplitudes above 0, such as 4 for 4:1";
      return nullptr;
    }
  }
  for (const ExactHz& hz : f) {
    why = BelowHalfRate("freq", hz.Hz(), request.rate);
    if (!why.empty()) {
      if (request.name != "two-tone")
        why = "--signal " + request.name + " has a tone at " + Hz(hz.Hz()) + " Hz, not below half the rate (" +
              Hz(request.rate / 2.0) + " Hz)";
      return nullptr;
    }
  }
  // The ratio of amplitudes, first to second.
  return std::make_unique<SineSum>(std::vector<Partial>{{f[0], ratio / (ratio + 1), 0}, {f[1], 1 / (ratio + 1), 0}},
                                   request.rate, false);
}

std::unique_ptr<Signal> MakeMultitone(const Request& request, std::string& why)
{
  std::vector<ExactHz> f = request.freqs;
  if (f.empty())
    for (const ExactHz hz : {ExactHz{20, 1},   {25, 1},   {315, 10}, {40, 1},    {50, 1},    {63, 1},   {80, 1},
                             {100, 1},  {125, 1},  {160, 1},  {200, 1},   {250, 1},   {315, 1},  {400, 1},
                             {500, 1},  {630, 1},  {800, 1},  {1000, 1},  {1250, 1},  {1600, 1}, {2000, 1},
                             {2500, 1}, {3150, 1}, {4000, 1}, {5000, 1},  {6300, 1},  {8000, 1}, {10000, 1},
                             {12500, 1}, {16000, 1}, {20000, 1}})
      f.push_back(hz);
  std::vector<Partial> partials;
  const double n = static_cast<double>(f.size());
  for (std::size_t k = 1; k <= f.size(); ++k) {
    const ExactHz hz = f[k - 1];
    if (request.freqs.empty() && hz.Hz() >= request.rate / 2.0)
      continue;  // the default list's tones that fit
    why = BelowHalfRate("freq", hz.Hz(), request.rate);
    if (!why.empty())
      return nullptr;
    partials.push_back({hz, 1 / n, -kPi * double(k) * double(k - 1) / n});
  }
  return std::make_unique<SineSum>(partials, request.rate, true);
}

}  // namespace signals
