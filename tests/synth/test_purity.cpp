// Purity of the oscillator's tone, measured from its samples: THD+N and the
// highest spur against the bound that a 15-bit table index (the phase below
// it truncated) and 16-bit table entries (rounded) allow. A change that
// degrades the oscillator (fewer index bits, coarser or wrongly rounded
// entries, a skewed table) breaks the bound.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "synth/levels.h"
#include "synth/sine.h"

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr int kFrames = 32768;  // 0.74 s; a power of two for the FFT
constexpr std::uint32_t kPeriod = 1u << 30;

// Margins over the bounds. THD+N: the bound is the expected power of both
// error terms, which a 0.74 s tone meets to within 0.2 dB. SFDR: a harmonic
// of the rounding error (at or below -104 dBc for these tones at -12 dB) can
// share a lobe with the truncation spur (-90.3 dBc) and add up to 1.6 dB.
constexpr double kThdnMarginDb = 0.5;
constexpr double kSfdrMarginDb = 2.0;

std::uint32_t Increment(double frequency)
{
  return static_cast<std::uint32_t>(PhaseIncrement(frequency));
}

// Distinct values the 15 truncated phase bits take for a tone from phase 0;
// they are equally spaced and visited equally often.
double TruncationLevels(double frequency)
{
  const std::uint32_t low = Increment(frequency) & 0x7FFF;
  return low == 0 ? 1.0 : 32768.0 / static_cast<double>(low & (~low + 1));
}

// Error power relative to the carrier: the truncated phase, up to one table
// step of 2 pi / 32768 rad, plus entries rounded to within half a unit.
double ThdnBoundDb(double frequency, double amplitude)
{
  const double step = 2.0 * kPi / 32768.0;
  const double m = TruncationLevels(frequency);
  const double truncation = step * step / 12.0 * (1.0 - 1.0 / (m * m));
  const double peak = amplitude * 32767.0;
  const double rounding = 1.0 / (6.0 * peak * peak);
  return 10.0 * std::log10(truncation + rounding);
}

// The truncation error is a staircase sawtooth of m steps; its fundamental
// puts the highest spur at 2^-15 (pi / m) / sin(pi / m) of the carrier.
double SfdrBoundDb(double frequency)
{
  const double m = TruncationLevels(frequency);
  const double spur = std::ldexp(1.0, -15) * (kPi / m) / std::sin(kPi / m);
  return -20.0 * std::log10(spur);
}

using Reader = double (*)(const TSineTable&, std::uint32_t phase);

double TableReader(const TSineTable& t, std::uint32_t phase) { return t[phase >> 15]; }

// The oscillator under test: one channel of a tone from phase 0.
std::vector<double> Tone(const TSineTable& table, double frequency)
{
  auto buffer = std::make_unique<TBuffer>();
  std::int32_t phase = 0;
  FillToneSamples(table, *buffer, frequency, phase, 0, kFrames);
  std::vector<double> x(kFrames);
  for (int i = 0; i < kFrames; ++i)
    x[i] = (*buffer)[2 * i];
  return x;
}

// The same tone read the plain way by any reader, to measure a degraded one.
std::vector<double> ToneRead(const TSineTable& table, double frequency, Reader read)
{
  std::vector<double> x(kFrames);
  std::uint32_t phase = 0;
  for (int i = 0; i < kFrames; ++i) {
    x[i] = read(table, phase);
    phase = (phase + Increment(frequency)) & (kPeriod - 1);
  }
  return x;
}

void Fft(std::vector<std::complex<double>>& a)
{
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

struct Purity {
  double amplitude;  // of the fitted tone, in sample units
  double thdnDb;     // everything but the tone and DC, relative to the tone
  double sfdrDb;     // the tone over the highest spur
};

// Fits a sine at the frequency the increment plays, plus DC, by least
// squares; the residual is what is not the tone. Its spectrum (4-term
// Blackman-Harris window) gives the spurs, each the power of its main lobe.
Purity Measure(const std::vector<double>& x, double frequency)
{
  const std::uint32_t inc = Increment(frequency);
  std::vector<double> c(kFrames), s(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double angle = 2.0 * kPi * ((static_cast<std::uint64_t>(i) * inc) % kPeriod) / kPeriod;
    c[i] = std::cos(angle);
    s[i] = std::sin(angle);
  }
  // Normal equations of [cos sin 1], solved by Cramer's rule.
  double m[3][3] = {}, r[3] = {};
  for (int i = 0; i < kFrames; ++i) {
    const double v[3] = {c[i], s[i], 1.0};
    for (int a = 0; a < 3; ++a) {
      r[a] += v[a] * x[i];
      for (int b = 0; b < 3; ++b)
        m[a][b] += v[a] * v[b];
    }
  }
  auto det = [](const double (&q)[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  double p[3];
  for (int col = 0; col < 3; ++col) {
    double q[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        q[a][b] = b == col ? r[a] : m[a][b];
    p[col] = det(q) / det(m);
  }
  const double carrier = (p[0] * p[0] + p[1] * p[1]) / 2.0;

  std::vector<std::complex<double>> residual(kFrames);
  double noise = 0.0, windowPower = 0.0;
  for (int i = 0; i < kFrames; ++i) {
    const double e = x[i] - (p[0] * c[i] + p[1] * s[i] + p[2]);
    noise += e * e;
    const double t = 2.0 * kPi * i / kFrames;
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    windowPower += w * w;
    residual[i] = e * w;
  }
  Fft(residual);
  std::vector<double> power(kFrames / 2 + 1);
  for (int k = 0; k <= kFrames / 2; ++k)
    power[k] = std::norm(residual[k]);
  double highest = 0.0;
  for (int k = 5; k + 4 <= kFrames / 2; ++k) {
    const double lobe = std::accumulate(power.begin() + k - 4, power.begin() + k + 5, 0.0);
    highest = std::max(highest, 2.0 * lobe / (kFrames * windowPower));
  }
  return {std::sqrt(2.0 * carrier), 10.0 * std::log10(noise / kFrames / carrier),
          10.0 * std::log10(carrier / highest)};
}

std::unique_ptr<TSineTable> Table(long double amplitude)
{
  auto t = std::make_unique<TSineTable>();
  BuildSineTable(t.get(), amplitude);
  return t;
}

struct ToneCase {
  double frequency;
  int level;  // attenuation steps at 20 per 20 dB
};

const ToneCase kTones[] = {{100, 12}, {997, 0}, {997, 12}, {1000, 0}, {5000, 12}, {15000, 0}, {15000, 12}};

TEST(Purity, ToneStaysWithinTheBoundOfItsPhaseAndTableBits)
{
  for (const ToneCase& tc : kTones) {
    const long double amplitude = LevelToAmplitude(tc.level, 20);
    const auto table = Table(amplitude);
    const Purity p = Measure(Tone(*table, tc.frequency), tc.frequency);
    const double thdnBound = ThdnBoundDb(tc.frequency, static_cast<double>(amplitude));
    const double sfdrBound = SfdrBoundDb(tc.frequency);
    SCOPED_TRACE(::testing::Message() << tc.frequency << " Hz, level " << tc.level << ": THD+N " << p.thdnDb
                                      << " dB (bound " << thdnBound << "), SFDR " << p.sfdrDb << " dBc (bound "
                                      << sfdrBound << ")");
    EXPECT_NEAR(p.amplitude, static_cast<double>(amplitude) * 32767.0, 0.5);
    EXPECT_LE(p.thdnDb, thdnBound + kThdnMarginDb);
    EXPECT_GE(p.sfdrDb, sfdrBound - kSfdrMarginDb);
  }
}

TEST(Purity, BoundsAtTheirWorkedValues)
{
  // 997 Hz: the increment's low 15 bits are 4 x an odd number, 8192 levels.
  EXPECT_EQ(TruncationLevels(997), 8192.0);
  EXPECT_NEAR(ThdnBoundDb(997, 1.0), -84.92, 0.01);  // truncation -85.14 dB, rounding -98.09 dB
  EXPECT_NEAR(ThdnBoundDb(997, 0.2512), -82.58, 0.01);  // rounding -86.09 dB at -12 dB
  EXPECT_NEAR(SfdrBoundDb(997), 90.31, 0.01);
  // 11025 Hz drops no phase bits; an increment of 2^27 + 2^14 drops only
  // the top one, which gives the highest spur of all.
  EXPECT_EQ(TruncationLevels(11025), 1.0);
  const double worst = ((1 << 27) + (1 << 14)) * 44100.0 / kPeriod;
  EXPECT_EQ(TruncationLevels(worst), 2.0);
  EXPECT_NEAR(SfdrBoundDb(worst), 86.39, 0.01);
}

// A 14-bit index, and entries rounded to even values (15 bits): each must
// fall outside the bound the measurement guards, or the guard guards nothing.
double CoarseIndexReader(const TSineTable& t, std::uint32_t phase) { return t[(phase >> 16) << 1]; }
double CoarseEntryReader(const TSineTable& t, std::uint32_t phase) { return 2.0 * std::nearbyint(t[phase >> 15] / 2.0); }

TEST(Purity, DegradedOscillatorsBreakTheBound)
{
  const struct {
    const char* name;
    Reader read;
    int level;
  } cases[] = {{"14-bit index", CoarseIndexReader, 0}, {"15-bit entries", CoarseEntryReader, 12}};
  for (const auto& dc : cases) {
    const long double amplitude = LevelToAmplitude(dc.level, 20);
    const auto table = Table(amplitude);
    const Purity plain = Measure(ToneRead(*table, 997, TableReader), 997);
    const Purity degraded = Measure(ToneRead(*table, 997, dc.read), 997);
    const double thdnBound = ThdnBoundDb(997, static_cast<double>(amplitude));
    SCOPED_TRACE(::testing::Message() << dc.name << " at level " << dc.level << ": THD+N " << degraded.thdnDb
                                      << " dB, SFDR " << degraded.sfdrDb << " dBc");
    EXPECT_LE(plain.thdnDb, thdnBound + kThdnMarginDb);
    EXPECT_TRUE(degraded.thdnDb > thdnBound + kThdnMarginDb || degraded.sfdrDb < SfdrBoundDb(997) - kSfdrMarginDb);
  }
}

}  // namespace
