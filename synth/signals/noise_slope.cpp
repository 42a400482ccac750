// Pink, brown, blue and violet noise: white noise through a cascade of real
// first-order sections whose density follows f^slope. The pink cascade is
// fitted for each rate by least squares on the log of its density, from a
// ladder of one pole and one zero every 1.5 octaves: so the slope holds up
// to near half the rate, where a design made for analogue frequencies bends.
// Brown is pink twice; blue and violet are their inverses (poles and zeros
// swapped), so all four share one fit and its error, doubled for the steep
// two. The cascade runs as one or two stages in parallel form.
#include "synth/signals/noise_slope.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace signals {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFitLowHz = 10.0;
constexpr double kFitHighShare = 0.45;  // of the rate: 0.9 of half the rate
constexpr int kPointsPerOctave = 8;
constexpr double kOctavesPerSection = 1.5;

// One real root a = tanh(u) of a section, kept with 1 - a computed without
// the loss near a = 1.
struct Root {
  double a;
  double one_minus;
  explicit Root(double u) : a(std::tanh(u)), one_minus(u > 0 ? 2.0 / (std::exp(2.0 * u) + 1.0) : 1.0 - a) {}
};

// Solves the symmetric positive system A x = b in place (A is n x n).
bool Solve(std::vector<double>& a, std::vector<double>& b, int n)
{
  for (int c = 0; c < n; ++c) {
    const double d = a[c * n + c];
    if (!(d > 0))
      return false;
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / d;
      for (int k = c; k < n; ++k)
        a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k)
      s -= a[r * n + k] * b[k];
    b[r] = s / a[r * n + r];
  }
  return true;
}

// Parameters: u for the zeros, then for the poles. Returns the residuals of
// log density + log f about their mean (the gain is free), and optionally
// their Jacobian, likewise centred.
double PinkResiduals(const std::vector<double>& u, const std::vector<double>& s2, const std::vector<double>& logf,
                     std::vector<double>& r, std::vector<double>* jac)
{
  const std::size_t m = s2.size(), p = u.size(), k = p / 2;
  r.assign(m, 0.0);
  if (jac)
    jac->assign(m * p, 0.0);
  std::vector<Root> roots;
  for (double x : u)
    roots.emplace_back(x);
  // log |1 - a e^-jw|^2 = log m, m = (1 - a)^2 + 4 a sin^2(w/2); d/du by da/du = 1 - a^2.
  for (std::size_t i = 0; i < m; ++i) {
    double v = logf[i];
    for (std::size_t j = 0; j < p; ++j) {
      const Root& t = roots[j];
      const double mag2 = t.one_minus * t.one_minus + 4.0 * t.a * s2[i];
      const double sign = j < k ? 1.0 : -1.0;
      v += sign * std::log(mag2);
      if (jac)
        (*jac)[i * p + j] = sign * (4.0 * s2[i] - 2.0 * t.one_minus) * (1.0 - t.a) * (1.0 + t.a) / mag2;
    }
    r[i] = v;
  }
  double mean = 0;
  for (double v : r)
    mean += v;
  mean /= static_cast<double>(m);
  double cost = 0;
  for (double& v : r) {
    v -= mean;
    cost += v * v;
  }
  if (jac) {
    for (std::size_t j = 0; j < p; ++j) {
      double cm = 0;
      for (std::size_t i = 0; i < m; ++i)
        cm += (*jac)[i * p + j];
      cm /= static_cast<double>(m);
      for (std::size_t i = 0; i < m; ++i)
        (*jac)[i * p + j] -= cm;
    }
  }
  return cost;
}

// Levenberg-Marquardt from the analogue ladder.
FirstOrderCascade FitPink(double rate)
{
  const double high = kFitHighShare * rate;
  const int octaves = static_cast<int>(std::ceil(std::log2(high / kFitLowHz)));
  const int k = static_cast<int>(std::ceil(octaves / kOctavesPerSection)) + 1;
  std::vector<double> u(2 * static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) {
    const double pole_hz = 0.5 * kFitLowHz * std::exp2(kOctavesPerSection * i);
    u[static_cast<std::size_t>(i)] = std::atanh(std::exp(-2.0 * kPi * pole_hz * std::exp2(kOctavesPerSection / 2) / rate));
    u[static_cast<std::size_t>(k + i)] = std::atanh(std::exp(-2.0 * kPi * pole_hz / rate));
  }
  const int m = octaves * kPointsPerOctave + 1;
  std::vector<double> s2(static_cast<std::size_t>(m)), logf(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    const double f = kFitLowHz * std::pow(high / kFitLowHz, static_cast<double>(i) / (m - 1));
    const double s = std::sin(kPi * f / rate);
    s2[static_cast<std::size_t>(i)] = s * s;
    logf[static_cast<std::size_t>(i)] = std::log(f);
  }
  const std::size_t p = u.size();
  std::vector<double> r, jac, trial_r;
  double cost = PinkResiduals(u, s2, logf, r, &jac);
  double lambda = 1e-3;
  // A millionth of the cost is far below a thousandth of a dB.
  for (int iteration = 0; iteration < 60 && lambda < 1e12; ++iteration) {
    std::vector<double> a(p * p, 0.0), g(p, 0.0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i)
      for (std::size_t x = 0; x < p; ++x) {
        const double jx = jac[i * p + x];
        g[x] -= jx * r[i];
        for (std::size_t y = 0; y < p; ++y)
          a[x * p + y] += jx * jac[i * p + y];
      }
    for (std::size_t x = 0; x < p; ++x)
      a[x * p + x] *= 1.0 + lambda;
    if (!Solve(a, g, static_cast<int>(p))) {
      lambda *= 10;
      continue;
    }
    std::vector<double> trial = u;
    for (std::size_t x = 0; x < p; ++x)
      trial[x] += g[x];
    const double trial_cost = PinkResiduals(trial, s2, logf, trial_r, nullptr);
    if (trial_cost < cost) {
      const bool settled = cost - trial_cost < 1e-6 * cost;
      u = trial;
      cost = PinkResiduals(u, s2, logf, r, &jac);
      lambda = std::max(lambda / 10, 1e-12);
      if (settled)
        break;
    } else {
      lambda *= 10;
    }
  }
  FirstOrderCascade design;
  for (int i = 0; i < k; ++i) {
    design.zeros.push_back(std::tanh(u[static_cast<std::size_t>(i)]));
    design.poles.push_back(std::tanh(u[static_cast<std::size_t>(k + i)]));
  }
  return design;
}

}  // namespace

FirstOrderCascade DesignSlope(int slope, double rate)
{
  if (slope == 0 || slope < -2 || slope > 2)
    throw std::invalid_argument("slope must be -2, -1, 1 or 2");
  const FirstOrderCascade pink = FitPink(rate);
  FirstOrderCascade design;
  for (int n = 0; n < std::abs(slope); ++n) {
    const auto& zeros = slope < 0 ? pink.zeros : pink.poles;
    const auto& poles = slope < 0 ? pink.poles : pink.zeros;
    design.zeros.insert(design.zeros.end(), zeros.begin(), zeros.end());
    design.poles.insert(design.poles.end(), poles.begin(), poles.end());
  }
  // Power gain and the sum of |h| from the impulse response, run until the
  // slowest pole (doubled for brown and violet) has fallen by e^-25 or more.
  const double slowest = *std::max_element(design.poles.begin(), design.poles.end());
  const auto length = static_cast<std::size_t>((15.0 + 10.0 * std::abs(slope)) / (1.0 - slowest)) + 1024;
  std::vector<double> h(length, 0.0);
  h[0] = 1.0;
  CascadeFilter(design).Process(h.data(), h.data(), length);
  double energy = 0, abs_sum = 0;
  for (double v : h) {
    energy += v * v;
    abs_sum += std::fabs(v);
  }
  design.gain = 1.0 / std::sqrt(energy);
  design.abs_sum = abs_sum * design.gain;
  return design;
}

// A stage in parallel form: for distinct poles p_k,
//   prod_k (1 - q_k z^-1) / (1 - p_k z^-1) = 1 + sum_k c_k z^-1 / (1 - p_k z^-1),
//   c_k = prod_j (p_k - q_j) / prod_(j != k) (p_k - p_j),
// so y[n] = x[n] + sum_k c_k s_k[n] with s_k[n + 1] = p_k s_k[n] + x[n]. The
// states do not wait on each other, as a cascade's sections do, and two of
// them step in one vector operation. With the zeros between the poles, as a
// slope's are, every c_k is of the size of its pole's distance to a zero.
CascadeFilter::CascadeFilter(const FirstOrderCascade& design) : gain_(design.gain)
{
  if (design.zeros.size() != design.poles.size())
    throw std::invalid_argument("a cascade needs as many zeros as poles");
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < design.poles.size(); ++k) {
    bool repeated = groups.empty();
    for (std::size_t j : repeated ? std::vector<std::size_t>{} : groups.back())
      repeated = repeated || design.poles[j] == design.poles[k];
    if (repeated)
      groups.emplace_back();
    groups.back().push_back(k);
  }
  for (const auto& group : groups) {
    Stage stage;
    const std::size_t pairs = (group.size() + 1) / 2;
    stage.poles.assign(pairs, Pair{0, 0});
    stage.weights.assign(pairs, Pair{0, 0});
    stage.states.assign(pairs, Pair{0, 0});
    for (std::size_t i = 0; i < group.size(); ++i) {
      const double p = design.poles[group[i]];
      double c = 1;
      for (std::size_t j : group) {
        c *= p - design.zeros[j];
        if (j != group[i])
          c /= p - design.poles[j];
      }
      stage.poles[i / 2][i % 2] = p;
      stage.weights[i / 2][i % 2] = c;
    }
    stages_.push_back(std::move(stage));
  }
}

void CascadeFilter::Process(const double* in, double* out, std::size_t frames)
{
  for (std::size_t n = 0; n < frames; ++n) {
    double v = in[n] * gain_;
    for (Stage& stage : stages_) {
      const std::size_t pairs = stage.states.size();
      Pair* s = stage.states.data();
      const Pair* p = stage.poles.data();
      const Pair* c = stage.weights.data();
      Pair sum = {0, 0};
      for (std::size_t i = 0; i < pairs; ++i)
        sum += c[i] * s[i];
      const Pair x = {v, v};
      for (std::size_t i = 0; i < pairs; ++i)
        s[i] = p[i] * s[i] + x;
      v += sum[0] + sum[1];
    }
    out[n] = v;
  }
}

}  // namespace signals
