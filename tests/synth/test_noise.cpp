// The random source and white noise: every kernel against the noise formula
// computed here in extended precision from the same random values.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include "synth/noise.h"
#include "synth/random.h"

namespace {

// The textbook generators, written out here: SplitMix64 to seed, xoshiro128**
// per lane, lanes taken in turn.
struct TextbookLanes {
  std::uint32_t s[16][4];
  // 16 marks the set as used up, so the first Next() steps the lanes before it returns anything.
  int next = 16;
  std::uint32_t out[16];

  explicit TextbookLanes(std::uint64_t seed)
  {
    std::uint64_t x = seed;
    auto split = [&x] {
      std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return z ^ (z >> 31);
    };
    // Lanes are seeded one after another from a single SplitMix64 sequence, two outputs each and
    // low half first, so lane 1 starts from the third output. Changing this order changes every
    // draw.
    for (auto& lane : s) {
      const std::uint64_t a = split(), b = split();
      lane[0] = static_cast<std::uint32_t>(a);
      lane[1] = static_cast<std::uint32_t>(a >> 32);
      lane[2] = static_cast<std::uint32_t>(b);
      lane[3] = static_cast<std::uint32_t>(b >> 32);
    }
  }
  // k must stay within 1 to 31, since a k of 0 would shift right by 32, which is undefined. The
  // callers here use 7 and 11.
  static std::uint32_t rotl(std::uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }
  std::uint32_t Next()
  {
    if (next == 16) {
      // All sixteen lanes step together and out keeps one value from each, so draws 0 to 15 come
      // from lanes 0 to 15 and draw 16 is lane 0 again.
      for (int i = 0; i < 16; ++i) {
        std::uint32_t* q = s[i];
        // The output comes from the state before the step, and t must be taken before q[1] is
        // changed below. The xor lines feed each other, so their order matters.
        out[i] = rotl(q[1] * 5, 7) * 9;
        const std::uint32_t t = q[1] << 9;
        q[2] ^= q[0];
        q[3] ^= q[1];
        q[1] ^= q[2];
        q[0] ^= q[3];
        q[2] ^= t;
        q[3] = rotl(q[3], 11);
      }
      next = 0;
    }
    return out[next++];
  }
};

TEST(RandomSource, FollowsTheTextbookGenerators)
{
  for (std::uint64_t seed : {0ull, 1ull, 0xDEADBEEFCAFEull}) {
    RandomSource r(seed);
    TextbookLanes t(seed);
    // 1000 draws are 62 full sets of 16 and 8 more, so refills and a partly used set are both
    // compared.
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(r.NextU32(), t.Next()) << "seed " << seed << " draw " << i;
  }
}

TEST(RandomSource, SeedRestartsAndSeedsDiffer)
{
  RandomSource a(42);
  const std::uint32_t first = a.NextU32();
  // 38 draws end 6 into the third set. Seed() must therefore drop the 10 values still waiting, or
  // the next draw would be one of them.
  for (int i = 0; i < 37; ++i)
    a.NextU32();
  a.Seed(42);
  EXPECT_EQ(a.NextU32(), first);
  // Reseeding and drawing once leaves 15 of the 16 values in the set.
  EXPECT_EQ(a.Pending(), 15);

  RandomSource b(43);
  std::set<std::uint32_t> seen;
  a.Seed(42);
  // 64 draws take four values from each lane of both sources. The set merges duplicates, so a
  // repeated value would leave fewer than 128.
  for (int i = 0; i < 64; ++i) {
    seen.insert(a.NextU32());
    seen.insert(b.NextU32());
  }
  EXPECT_EQ(seen.size(), 128u);  // no lane repeats another, no seed repeats the other
}

TEST(RandomSource, ClockSeedsDiffer)
{
  RandomSource a;
  // The pause lets the clock move on between the two default constructions.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  RandomSource b;
  EXPECT_NE(a.NextU32(), b.NextU32());
}

TEST(RandomSource, UniformCoversTheUnitInterval)
{
  RandomSource r(7);
  long double sum = 0.0L, lo = 1.0L, hi = 0.0L;
  // With about a million draws the mean strays by roughly 0.0003, well inside the 0.002 allowed,
  // and about ten draws should fall within 1e-5 of each end. The fixed seed makes the result
  // repeatable.
  const int n = 1 << 20;
  for (int i = 0; i < n; ++i) {
    const long double u = r.Uniform();
    ASSERT_GE(u, 0.0L);
    ASSERT_LT(u, 1.0L);
    ASSERT_EQ(u * 0x1p32L, std::floor(u * 0x1p32L));  // a whole number of 2^-32
    sum += u;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_NEAR(static_cast<double>(sum / n), 0.5, 0.002);
  EXPECT_LT(lo, 1e-5L);
  EXPECT_GT(hi, 1.0L - 1e-5L);
}

// The noise formula written out: s = r × 65536 − 32768, amplitude × s,
// rounded half to even, limited to ±32767.
int Expected(long double amplitude, std::uint32_t u)
{
  // This equals u / 65536 − 32768, so u = 0x80008000 gives s = 0.5, which rounds to 0 at full
  // scale.
  const long double s = (static_cast<long double>(u) / 4294967296.0L) * 65536.0L - 32768.0L;
  // nearbyint follows the current rounding mode, and the default one sends halves to even. The
  // limit comes after rounding, so 32767.5 first becomes 32768 and is then cut to 32767.
  const long double x = std::nearbyint(amplitude * s);
  return static_cast<int>(std::fmax(-32767.0L, std::fmin(32767.0L, x)));
}

TEST(NoiseSample, RoundsHalvesToEvenAndLimits)
{
  const struct {
    long double amplitude, s;
    int expected;
  } cases[] = {
      {1.0L, 2.5L, 2},          {1.0L, 3.5L, 4},         {1.0L, -2.5L, -2},      {1.0L, -3.5L, -4},
      {0.5L, 5.0L, 2},          {0.5L, 7.0L, 4},         {1.0L, -32768.0L, -32767},
      {1.0L, 32767.5L, 32767},  {1.0L, 32767.99998L, 32767}, {1.0L, -32767.5L, -32767},
      {0.0L, -32768.0L, 0},     {-1.0L, -32768.0L, 32767}, {2.0L, 20000.0L, 32767},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoiseSample(c.amplitude, c.s), c.expected)
        << static_cast<double>(c.amplitude) << " x " << static_cast<double>(c.s);
}

std::vector<NoiseKernel> Kernels()
{
  std::vector<NoiseKernel> k;
  // Kernels that this machine cannot run are left out, so the tests cover only the available ones.
  for (NoiseKernel n : {NoiseKernel::automatic, NoiseKernel::portable, NoiseKernel::sse2, NoiseKernel::avx2})
    if (NoiseKernelAvailable(n))
      k.push_back(n);
  return k;
}

struct NoiseCase {
  const char* name;
  // Both amplitudes are given without sign; a reversed right channel comes from the relation
  // alone.
  long double left, right;
  out_levels relation;
};

const NoiseCase kNoiseCases[] = {
    {"initial level in phase", 0.2512L, 0.2512L, out_levels::phase_normal},
    {"full scale reversed", 1.0L, 1.0L, out_levels::phase_reverse},
    {"full scale in phase", 1.0L, 1.0L, out_levels::phase_normal},
    {"right off", 0.5L, 0.0L, out_levels::independent},
    {"left off", 0.0L, 0.7L, out_levels::phase_normal},
    {"independent", 0.7L, 0.3162L, out_levels::independent},
    {"half reversed", 0.5L, 0.5L, out_levels::phase_reverse},
};

TEST(WhiteNoise, EveryKernelGivesTheFormulaFromTheSameDraws)
{
  auto buffer = std::make_unique<TBuffer>();
  for (NoiseKernel kernel : Kernels()) {
    for (const NoiseCase& c : kNoiseCases) {
      // Several buffers and a few draws taken before, so the steps start
      // part-way through a set of lanes and exact halves do turn up.
      for (int run = 0; run < 6; ++run) {
        // Two sources with the same seed stay in step: one feeds the kernel, the other the
        // reference formula.
        RandomSource random(1000 + run);
        RandomSource draws(1000 + run);
        // The runs skip 0, 3, 6, 9, 12 and 15 draws, so a kernel has to begin at different places
        // in a set of 16.
        for (int i = 0; i < run * 3; ++i) {
          random.NextU32();
          draws.NextU32();
        }
        // The fill pattern makes samples that the kernel fails to write show up as mismatches.
        buffer->fill(0x5A5A);
        ASSERT_EQ(FillWhiteNoiseSamples(*buffer, kBufferSamples, c.left, c.right, c.relation, random, kernel), 57330);
        // Negating the amplitude gives the exact negative of the unreversed sample, because both
        // the rounding and the limits are symmetric about zero.
        const long double right = c.relation == out_levels::phase_reverse ? -c.right : c.right;
        for (int k = 0; k < 57330; ++k) {
          const std::uint32_t u = draws.NextU32();
          ASSERT_EQ((*buffer)[2 * k], Expected(c.left, u)) << c.name << " kernel " << int(kernel) << " frame " << k;
          ASSERT_EQ((*buffer)[2 * k + 1], Expected(right, u)) << c.name << " kernel " << int(kernel) << " frame " << k;
        }
        // The source has moved on by exactly one draw per frame.
        EXPECT_EQ(random.NextU32(), draws.NextU32()) << c.name;
      }
    }
  }
}

TEST(WhiteNoise, ExactHalvesReachTheVectorKernels)
{
  // At full scale amplitude × s is a half whenever the low 16 bits of the draw
  // are 0x8000; check such frames turn up in the runs above and come out even.
  int halves = 0;
  // The seeds and skipped draws must match those of the kernel test, or this count says nothing
  // about it. Its 343,980 frames should hold about five such draws, at one in 65536.
  for (int run = 0; run < 6; ++run) {
    RandomSource draws(1000 + run);
    for (int i = 0; i < run * 3; ++i)
      draws.NextU32();
    for (int k = 0; k < 57330; ++k)
      halves += (draws.NextU32() & 0xFFFF) == 0x8000;
  }
  EXPECT_GT(halves, 0);
}

TEST(WhiteNoise, ChannelRelations)
{
  auto buffer = std::make_unique<TBuffer>();
  RandomSource random(5);
  FillWhiteNoiseSamples(*buffer, kBufferSamples, 0.2512L, 0.2512L, out_levels::phase_normal, random);
  // Silence would also satisfy the equality check, so nonzero samples are counted. At 0.2512 only
  // an s within about 2 of zero rounds to 0, which happens in just a few frames.
  int nonzero = 0;
  for (int k = 0; k < 57330; ++k) {
    ASSERT_EQ((*buffer)[2 * k + 1], (*buffer)[2 * k]) << k;
    nonzero += (*buffer)[2 * k] != 0;
  }
  EXPECT_GT(nonzero, 57000);

  FillWhiteNoiseSamples(*buffer, kBufferSamples, 0.2512L, 0.2512L, out_levels::phase_reverse, random);
  for (int k = 0; k < 57330; ++k)
    ASSERT_EQ((*buffer)[2 * k + 1], -(*buffer)[2 * k]) << k;

  FillWhiteNoiseSamples(*buffer, kBufferSamples, 0.5L, 0.0L, out_levels::independent, random);
  for (int k = 0; k < 57330; ++k)
    ASSERT_EQ((*buffer)[2 * k + 1], 0) << k;

  FillWhiteNoiseSamples(*buffer, kBufferSamples, 1.0L, 1.0L, out_levels::phase_reverse, random);
  // The extremes show that the noise really reaches near full scale, so the lower limit is tested
  // on loud samples.
  int lo = 0, hi = 0;
  for (const audio_sample s : *buffer) {
    ASSERT_GE(s, -32767);
    lo = std::min<int>(lo, s);
    hi = std::max<int>(hi, s);
  }
  EXPECT_LT(lo, -32000);
  EXPECT_GT(hi, 32000);
}

TEST(WhiteNoise, ShortBufferLeavesTheRest)
{
  auto buffer = std::make_unique<TBuffer>();
  for (NoiseKernel kernel : Kernels()) {
    // The return value counts whole frames, so an odd last sample is left untouched: 33 samples
    // give 16 frames, and 1 gives none. The counts also include less than one set of lanes and
    // sets with a remainder, such as 101 with its 50 frames.
    for (std::int32_t samples : {0, 1, 2, 33, 101, 1000}) {
      buffer->fill(0x1234);
      RandomSource random(9);
      EXPECT_EQ(FillWhiteNoiseSamples(*buffer, samples, 1.0L, 1.0L, out_levels::phase_normal, random, kernel),
                samples / 2);
      // samples / 2 * 2 rounds down to the end of the last whole frame, so for 101 the check
      // starts at index 100.
      for (int i = samples / 2 * 2; i < 2000; ++i)
        ASSERT_EQ((*buffer)[i], 0x1234) << samples << " samples, index " << i;
    }
  }
}

}  // namespace
