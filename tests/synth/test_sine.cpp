// Sine tables and the oscillator, against the worked figures and an
// independent per-sample loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "synth/levels.h"
#include "synth/sine.h"

namespace {

// The table is tens of thousands of samples, so it lives on the heap and the caller owns it.
std::unique_ptr<TSineTable> Table(long double amplitude)
{
  auto t = std::make_unique<TSineTable>();
  BuildSineTable(t.get(), amplitude);
  return t;
}

// Presets each sample to a known value, so a test can tell samples the oscillator wrote from those
// it left alone.
std::unique_ptr<TBuffer> Filled(audio_sample value)
{
  auto b = std::make_unique<TBuffer>();
  b->fill(value);
  return b;
}

// The oscillator written the plain way, one masked add per sample.
void ReferenceTone(const TSineTable& t, TBuffer& b, long double f, std::int32_t& p, std::int32_t s, std::int32_t n)
{
  // One period is 2^30 phase units, so this is the advance per sample. A negative frequency wraps
  // in the unsigned cast, and the mask below reduces it to one period: -11025 Hz becomes three
  // quarters of a period forward.
  const std::uint32_t inc = static_cast<std::uint32_t>(std::llrint(f * 1073741824.0L / 44100.0L));
  std::uint32_t phase = static_cast<std::uint32_t>(p);
  for (std::int32_t i = 0; i < n; ++i) {
    // The 30-bit phase shifted by 15 leaves an index of 0 to 32767. The stride of 2 keeps to one
    // channel of the interleaved buffer.
    b[s + 2 * i] = t[phase >> 15];
    phase = (phase + inc) & 0x3FFFFFFFu;
  }
  // The phase after the last sample goes back to the caller, so a following call carries on from
  // there.
  p = static_cast<std::int32_t>(phase);
}

struct TableCase {
  long double amplitude;
  int index;
  int expected;
};

TEST(SineTable, WorkedValues)
{
  const long double initial = std::pow(10.0L, -12.0L / 20.0L);
  // Index 8192 is the peak. At amplitude 0.5 it scales to 16383.5, a tie that goes to the even
  // 16384, while its neighbours 8191 and 8193 fall just short of the tie and give 16383.
  const TableCase cases[] = {
      {1.0L, 0, 0},           {1.0L, 1, 6},           {1.0L, 2, 13},         {1.0L, 100, 628},
      {1.0L, 4096, 23170},    {1.0L, 8191, 32767},    {1.0L, 8192, 32767},   {1.0L, 8193, 32767},
      {1.0L, 16383, 6},       {1.0L, 16384, 0},       {1.0L, 16385, -6},     {1.0L, 24576, -32767},
      {1.0L, 32767, -6},      {initial, 8192, 8231},  {initial, 1, 2},       {initial, 100, 158},
      {initial, 4096, 5820},  {0.5L, 8192, 16384},    {0.5L, 8191, 16383},   {0.5L, 8193, 16383},
      {0.5L, 24576, -16384},  {0.5L, 24575, -16383},  {0.5L, 24577, -16383},
  };
  for (const TableCase& c : cases) {
    const auto t = Table(c.amplitude);
    EXPECT_EQ((*t)[c.index], c.expected) << "amplitude " << static_cast<double>(c.amplitude) << " index " << c.index;
  }
}

TEST(SineTable, ShapeForEveryEntry)
{
  // Each entry is the scaled sine rounded (within half a step), the quarter
  // symmetries hold exactly, and a negative amplitude negates every entry.
  for (long double a : {1.0L, 0.7L, 0.2512L, 0.05L, 0.0L}) {
    const auto t = Table(a);
    const auto neg = Table(-a);
    for (int k = 0; k < kSineTableSize; ++k) {
      const long double exact = a * 32767.0L * std::sin(2.0L * 3.141592653589793238462643383279502884L * k / 32768.0L);
      // Half a step is the most that rounding can add; the extra 1e-9 absorbs the error of
      // computing the exact value here.
      ASSERT_LE(std::fabs((*t)[k] - exact), 0.5L + 1e-9L) << "k " << k;
      ASSERT_EQ((*neg)[k], -(*t)[k]) << "k " << k;
    }
    // Starts at 1 because k = 0 would read entry 32768, one past the end.
    for (int k = 1; k < 8192; ++k) {
      ASSERT_EQ((*t)[k], (*t)[16384 - k]);
      ASSERT_EQ((*t)[16384 + k], -(*t)[k]);
      ASSERT_EQ((*t)[32768 - k], -(*t)[k]);
    }
  }
}

#if defined(__GLIBC__)
// The tables take their sines from the compiler, correctly rounded; glibc's
// long double sine is a unit in the last place off for a few angles. Not one
// sample differs for any level the window can set (every step of every
// attenuation scale, either phase).
TEST(SineTable, EveryLevelsTableIsTheOneFromTheLibrarySine)
{
  // Holds the first quarter of the sine; entry 0 stays unset and is not compared.
  std::vector<long double> sine(8192);
  volatile long double pi = 3.141592653589793238462643383279502884L;  // keeps the compiler's sine out
  for (int i = 1; i <= 8191; ++i)
    sine[i] = std::sin(((i * 2.0L) * pi) / 32768.0L);
  // 30 scales, 27 steps and 2 signs make 1620 tables.
  for (int per20dB = 1; per20dB <= 30; ++per20dB)
    for (int step = 0; step <= 26; ++step)
      for (int sign : {1, -1}) {
        const long double amplitude = sign * LevelToAmplitude(step, per20dB);
        const auto t = Table(amplitude);
        // The product is taken in a fixed order, sine by 32767 and then by amplitude, since
        // another order could round differently near a half. The pass through 16 unsigned bits
        // keeps the two's complement pattern of negative samples.
        for (int i = 1; i <= 8191; ++i)
          ASSERT_EQ((*t)[i], static_cast<audio_sample>(static_cast<std::uint16_t>(
                                 std::llrint((sine[i] * 32767.0L) * amplitude))))
              << "step " << step << " of " << per20dB << " sign " << sign << " index " << i;
      }
}
#endif

TEST(Oscillator, WorkedIncrements)
{
  EXPECT_EQ(PhaseIncrement(11025.0L), 268435456);
  EXPECT_EQ(PhaseIncrement(22050.0L), 536870912);
  EXPECT_EQ(PhaseIncrement(1000.0L), 24347887);  // rounded down by about 0.17
  // After one second 1000 Hz has advanced slightly less than 1000 periods.
  const long double played = 44100.0L * PhaseIncrement(1000.0L) / 1073741824.0L;
  // The dropped fraction costs 7300 / 2^30 of a period in a second, about 6.8e-6.
  EXPECT_NEAR(static_cast<double>(played), 999.999993, 5e-7);
  EXPECT_LT(played, 1000.0L);
}

TEST(Oscillator, QuarterAndHalfSampleRate)
{
  // A quarter of the sample rate moves 8192 entries per sample, reading entries 0, 8192, 16384 and
  // 24576. The fill of 7 is none of their values, so a skipped write shows.
  const auto t = Table(1.0L);
  auto b = Filled(7);
  std::int32_t p = 0;
  FillToneSamples(*t, *b, 11025.0L, p, 0, 8);
  const int pattern[] = {0, 32767, 0, -32767};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ((*b)[2 * i], pattern[i % 4]) << i;
  p = 0;
  // Half the sample rate alternates between entries 0 and 16384, both zero crossings, so the tone
  // is silent from phase 0.
  FillToneSamples(*t, *b, 22050.0L, p, 0, 100);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ((*b)[2 * i], 0) << i;
}

TEST(Oscillator, SplitCallsContinueTheWaveform)
{
  const auto t = Table(0.8L);
  const std::pair<int, int> splits[] = {{0, 11025}, {1, 1}, {1, 2}, {3, 7}, {11024, 1}, {5000, 6025}};
  for (auto [n, m] : splits) {
    auto whole = Filled(0);
    auto parts = Filled(0);
    // 12345 lies wholly in the 15 bits below the table index, so the calls must carry those bits
    // on too.
    std::int32_t p1 = 12345, p2 = 12345;
    FillToneSamples(*t, *whole, 997.0L, p1, 0, n + m);
    FillToneSamples(*t, *parts, 997.0L, p2, 0, n);
    // The start is a sample index, not a frame count, so n frames in means 2 * n.
    FillToneSamples(*t, *parts, 997.0L, p2, 2 * n, m);
    EXPECT_EQ(p1, p2) << n << "+" << m;
    EXPECT_EQ(0, std::memcmp(whole->data(), parts->data(), sizeof(TBuffer))) << n << "+" << m;
  }
}

TEST(Oscillator, WritesOnlyItsOwnChannel)
{
  const auto t = Table(1.0L);
  auto b = Filled(-5);
  std::int32_t p = 0;
  FillToneSamples(*t, *b, 440.0L, p, 1, 100);  // odd indices: the right channel
  for (int i = 0; i < 200; i += 2)
    ASSERT_EQ((*b)[i], -5) << i;
  // 100 frames from index 1 end at 199, so 201 is the first sample of this channel that must stay
  // untouched.
  EXPECT_EQ((*b)[201], -5);
}

TEST(Oscillator, EmptyOrNegativeCountsWriteNothing)
{
  const auto t = Table(1.0L);
  for (std::int32_t n : {0, -1, -11025}) {
    auto b = Filled(3);
    std::int32_t p = 999;
    // The phase must stay at 999 too, or an empty call would shift the tone that follows.
    FillToneSamples(*t, *b, 1000.0L, p, 0, n);
    EXPECT_EQ(p, 999);
    EXPECT_EQ((*b)[0], 3);
  }
}

TEST(Oscillator, BitExactWithThePlainLoop)
{
  // The fixed seed repeats the same trials on each run.
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> freq(-30000.0, 30000.0);
  std::uniform_int_distribution<std::int32_t> phase(0, 0x3FFFFFFF);
  std::uniform_int_distribution<std::int32_t> count(-3, 11025);
  const auto t = Table(0.9L);
  for (int trial = 0; trial < 400; ++trial) {
    const long double f = trial % 10 == 0 ? static_cast<long double>(trial * 37) : freq(rng);
    // The first eight trials take counts -3 to 4, covering empty calls and the shortest tones;
    // later ones are random.
    const std::int32_t n = trial < 8 ? trial - 3 : count(rng);
    // The last write is at s + 2 * (n - 1), which must not pass the final sample. Counts below 1
    // are treated as 1 to keep the range valid.
    const std::int32_t room = kBufferSamples - 1 - 2 * (std::max(n, 1) - 1);  // up to the last sample
    const std::int32_t s = std::uniform_int_distribution<std::int32_t>(0, room)(rng);
    const std::int32_t p1_start = phase(rng);
    std::int32_t p1 = p1_start;
    auto expected = Filled(1);
    ReferenceTone(*t, *expected, f, p1, s, n);
    // Each kernel starts from the same phase and fill as the plain loop, so comparing whole
    // buffers also catches writes outside the requested samples. Kernels this machine lacks are
    // skipped.
    for (ToneKernel kernel : {ToneKernel::automatic, ToneKernel::portable, ToneKernel::avx2, ToneKernel::avx512}) {
      if (!ToneKernelAvailable(kernel))
        continue;
      std::int32_t p2 = p1_start;
      auto actual = Filled(1);
      FillToneSamplesWith(kernel, *t, *actual, f, p2, s, n);
      ASSERT_EQ(p1, p2) << "trial " << trial << " kernel " << int(kernel);
      ASSERT_EQ(0, std::memcmp(expected->data(), actual->data(), sizeof(TBuffer)))
          << "trial " << trial << " kernel " << int(kernel);
    }
  }
}

TEST(Oscillator, NegativeFrequencyRunsBackwards)
{
  const auto t = Table(1.0L);
  auto b = Filled(0);
  std::int32_t p = 0;
  // Each sample steps back a quarter period, so the negative peak comes before the positive one.
  FillToneSamples(*t, *b, -11025.0L, p, 0, 4);
  EXPECT_EQ((*b)[0], 0);
  EXPECT_EQ((*b)[2], -32767);
  EXPECT_EQ((*b)[4], 0);
  EXPECT_EQ((*b)[6], 32767);
}

TEST(Oscillator, FrequenciesBeyondTheIncrementNeverHoldASample)
{
  const auto t = Table(1.0L);
  const std::int32_t n = 4410;
  auto reference = Filled(0);
  std::int32_t p_ref = 777;
  FillToneSamples(*t, *reference, 1000.0L, p_ref, 0, n);
  // Whole multiples of the sample rate added to 1000 Hz, exactly, past the
  // point (about 3.8e14 Hz) where the increment no longer fits 64 bits: the
  // same tone, sample for sample.
  for (int k : {34, 40, 48}) {
    // This adds 2^k whole periods per sample, which leave the phase within a period unchanged. At
    // k = 34 the increment already grows by 2^64.
    const long double f = 1000.0L + std::ldexp(44100.0L, k);
    auto b = Filled(0);
    std::int32_t p = 777;
    FillToneSamples(*t, *b, f, p, 0, n);
    EXPECT_EQ(p, p_ref) << "k " << k;
    EXPECT_EQ(0, std::memcmp(reference->data(), b->data(), sizeof(TBuffer))) << "k " << k;
  }
  // Anything larger still moves; infinities and NaN play silence.
  const long double huge[] = {1e15L, -1e15L, 1e20L, 1e308L, 1e4000L, std::numeric_limits<long double>::max()};
  for (long double f : huge) {
    auto b = Filled(0);
    std::int32_t p = 0;
    FillToneSamples(*t, *b, f, p, 0, n);
    int longest = 0;
    for (int i = 1, run = 1; i < n; ++i) {
      // Counts equal neighbours within the channel and restarts at 1 on a change, so a stuck
      // oscillator would reach a run of n.
      run = (*b)[2 * i] == (*b)[2 * i - 2] ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    EXPECT_LT(longest, n / 4) << static_cast<double>(f);
  }
  for (long double f : {std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
                        std::numeric_limits<long double>::quiet_NaN()}) {
    // The fill of 9 proves that silence is written as zeros rather than skipped, while the phase
    // stays at 12345 for the next tone.
    auto b = Filled(9);
    std::int32_t p = 12345;
    FillToneSamples(*t, *b, f, p, 0, n);
    EXPECT_EQ(p, 12345);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ((*b)[2 * i], 0) << static_cast<double>(f) << " at " << i;
    EXPECT_EQ((*b)[1], 9);
  }
}

}  // namespace
