// Fast sweep bursts, the streamed steps and plan, half-octave bands and the
// manual laws, against worked figures and a plain per-sample oscillator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "synth/sine.h"
#include "synth/sweep.h"

namespace {

std::unique_ptr<TSineTable> Table(long double amplitude)
{
  auto t = std::make_unique<TSineTable>();
  BuildSineTable(t.get(), amplitude);
  return t;
}

// The oscillator written the plain way.
void ReferenceTone(const TSineTable& t, TBuffer& b, long double f, std::uint32_t& phase, int first, int frames)
{
  const std::uint32_t inc = static_cast<std::uint32_t>(std::llrint(f * 1073741824.0L / 44100.0L));
  for (int i = 0; i < frames; ++i) {
    b[first + 2 * i] = t[phase >> 15];
    phase = (phase + inc) & 0x3FFFFFFFu;
  }
}

struct BurstCase {
  std::int32_t steps, f_min, f_max;
  modes mode;
  int blocks, block_frames;
};

TEST(FastSweep, BurstsMatchAPlainRendering)
{
  const BurstCase cases[] = {
      {20, 300, 3000, modes::logarithmic, 26, 2205},  {20, 300, 3000, modes::linear, 26, 2205},
      {1000, 300, 3000, modes::logarithmic, 1333, 43}, {1000, 20, 20000, modes::linear, 1333, 43},
      {20, 3000, 300, modes::logarithmic, 26, 2205},  {1000, 15000, 1000, modes::linear, 1333, 43},
      {20, 440, 440, modes::logarithmic, 26, 2205},
  };
  const auto left = Table(1.0L);
  const auto right = Table(-0.5L);  // a different table shows which channel reads which
  auto got = std::make_unique<TBuffer>();
  auto want = std::make_unique<TBuffer>();
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.steps << " steps " << c.f_min << ".." << c.f_max << " mode "
                                      << int(c.mode));
    got->fill(0x1234);
    want->fill(0x1234);
    const FastSweepResult r = FillFastSweepSamples(*got, c.steps, c.f_min, c.f_max, c.mode, *left, *right, 114660);
    ASSERT_EQ(r.frames, c.blocks * c.block_frames);

    // Independent rendering: silence, then one continuous tone per channel
    // whose frequency changes at each block.
    const int silent = c.steps / 3;
    std::fill_n(want->begin(), 2 * silent * c.block_frames, audio_sample{0});
    const long double step = (c.f_max + 0.01L - c.f_min) / (c.steps - 1);
    const long double ratio = std::exp(std::log(static_cast<long double>(c.f_max) / c.f_min) / (c.steps - 1));
    std::uint32_t pl = 0, pr = 0;
    long double f = c.f_min;
    for (int k = 0; k < c.steps; ++k) {
      const int first = 2 * (silent + k) * c.block_frames;
      ReferenceTone(*left, *want, f, pl, first, c.block_frames);
      ReferenceTone(*right, *want, f, pr, first + 1, c.block_frames);
      f = c.mode == modes::linear ? f + step : f * ratio;
    }
    for (int i = 0; i < kBufferSamples; ++i)
      ASSERT_EQ((*got)[i], (*want)[i]) << "sample " << i;  // also: past the frames, untouched

    EXPECT_EQ(r.fl, f);
    EXPECT_EQ(r.fr, f);
    EXPECT_EQ(r.f_step, step);
    EXPECT_EQ(r.f_ratio, ratio);
  }
}

TEST(FastSweep, WorkedFigures)
{
  const auto table = Table(0.2512L);
  auto b = std::make_unique<TBuffer>();

  // Stepped: 26 blocks of 2205 frames, the first 13230 frames silent, a whole 1.3 s loop.
  b->fill(7);
  FastSweepResult r = FillFastSweepSamples(*b, 20, 300, 3000, modes::logarithmic, *table, *table, 114660);
  EXPECT_EQ(r.frames, 57330);
  EXPECT_EQ(r.frames * 4, 229320);
  for (int i = 0; i < 2 * 13230; ++i)
    ASSERT_EQ((*b)[i], 0) << i;
  EXPECT_EQ((*b)[2 * 13230], 0);      // first tone sample: phase 0
  EXPECT_EQ((*b)[2 * 13230 + 1], 0);
  EXPECT_NE((*b)[2 * 13231], 0);
  EXPECT_NEAR(static_cast<double>(r.f_ratio), std::pow(10.0, 1.0 / 19), 1e-15);
  EXPECT_NEAR(static_cast<double>(300 * r.f_ratio), 338.65, 0.005);
  EXPECT_NEAR(static_cast<double>(r.fl / r.f_ratio), 3000.0, 1e-9);  // the last step played
  EXPECT_NEAR(static_cast<double>(r.fl), 3000.0 * std::pow(10.0, 1.0 / 19), 1e-9);

  // Smooth: 1333 blocks of 43 frames; the last 11 frames of the buffer are not played.
  b->fill(7);
  r = FillFastSweepSamples(*b, 1000, 300, 3000, modes::linear, *table, *table, 114660);
  EXPECT_EQ(r.frames, 1333 * 43);
  for (int i = 0; i < 2 * 333 * 43; ++i)
    ASSERT_EQ((*b)[i], 0) << i;
  for (int i = 2 * 1333 * 43; i < kBufferSamples; ++i)
    ASSERT_EQ((*b)[i], 7) << i;

  // Linear 20 steps: increment 2700.01 / 19, last step at 3000.01 Hz.
  r = FillFastSweepSamples(*b, 20, 300, 3000, modes::linear, *table, *table, 114660);
  EXPECT_EQ(r.f_step, 2700.01L / 19);
  EXPECT_NEAR(static_cast<double>(r.fl - r.f_step), 3000.01, 1e-9);

  // Falling: a ratio below 1 and a negative increment.
  EXPECT_LT(FillFastSweepSamples(*b, 20, 3000, 300, modes::logarithmic, *table, *table, 114660).f_ratio, 1.0L);
  EXPECT_LT(FillFastSweepSamples(*b, 20, 3000, 300, modes::linear, *table, *table, 114660).f_step, 0.0L);
  // Equal ends: ratio 1, or a rise of 0.01 Hz over the staircase.
  EXPECT_EQ(FillFastSweepSamples(*b, 20, 440, 440, modes::logarithmic, *table, *table, 114660).f_ratio, 1.0L);
  EXPECT_NEAR(static_cast<double>(FillFastSweepSamples(*b, 20, 440, 440, modes::linear, *table, *table, 114660).f_step * 19),
              0.01, 1e-15);
}

TEST(FastSweep, PhaseRunsOnAcrossSteps)
{
  // 20 steps of 1000 Hz: continuous phase makes the burst one unbroken tone.
  const auto table = Table(1.0L);
  auto b = std::make_unique<TBuffer>();
  auto tone = std::make_unique<TBuffer>();
  FillFastSweepSamples(*b, 20, 1000, 1000, modes::logarithmic, *table, *table, 114660);
  std::uint32_t p = 0;
  ReferenceTone(*table, *tone, 1000.0L, p, 0, 44100);
  for (int i = 0; i < 44100; ++i)
    ASSERT_EQ((*b)[2 * (13230 + i)], (*tone)[2 * i]) << i;
}

TEST(StreamSteps, WorkedFigures)
{
  const StreamSteps s = ComputeStreamSteps(300, 3000, 180, 250);
  EXPECT_EQ(s.chunk_bytes, 44100);
  EXPECT_NEAR(static_cast<double>(s.f_ratio), std::pow(10.0, 1.0 / 179), 1e-15);
  EXPECT_EQ(s.f_inv_ratio, 1.0L / s.f_ratio);
  EXPECT_EQ(s.f_step, 2700.01L / 179);

  // Fewer than 2 chunks count as 2: one step covers the whole range.
  const StreamSteps two = ComputeStreamSteps(300, 3000, 1, 250);
  EXPECT_NEAR(static_cast<double>(two.f_ratio), 10.0, 1e-15);
  EXPECT_EQ(two.f_step, 2700.01L);
  EXPECT_EQ(ComputeStreamSteps(300, 3000, 180, 100).chunk_bytes, 4410 * 4);
}

TEST(StreamSteps, Plans)
{
  long double plan[180];
  const StreamSteps wide = ComputeStreamSteps(20, 20000, 180, 250);
  BuildSweepPlan(plan, 180, 20, modes::logarithmic, wide.f_ratio, wide.f_step);
  EXPECT_EQ(plan[0], 20.0L);
  const long double per_step = std::pow(10.0L, 3.0L / 179);
  EXPECT_NEAR(static_cast<double>(per_step), 1.03935, 5e-6);
  for (int i = 1; i < 180; ++i)
    ASSERT_NEAR(static_cast<double>(plan[i] / plan[i - 1]), static_cast<double>(per_step), 1e-15) << i;
  EXPECT_NEAR(static_cast<double>(plan[179]), 20000.0, 1e-9);

  const StreamSteps speech = ComputeStreamSteps(300, 3000, 180, 250);
  BuildSweepPlan(plan, 180, 300, modes::linear, speech.f_ratio, speech.f_step);
  EXPECT_EQ(plan[0], 300.0L);
  EXPECT_NEAR(static_cast<double>(plan[1] - plan[0]), 2700.01 / 179, 1e-12);
  EXPECT_NEAR(static_cast<double>(plan[179]), 3000.01, 1e-9);
}

TEST(HalfOctave, Bands)
{
  const struct {
    long double f;
    std::int32_t band;
  } cases[] = {
      {20, 8},     {50, 11},    {300, 16},   {1000, 19},   {1024, 19},      {2048, 21},
      {3000, 23},  {15000, 27}, {20000, 28}, {2, 1},       {16, 7},         {16384, 27},
      {1, 0},      {1.5L, 1},   {0.5L, -1},  {22050, 28},  {1448.5L, 21},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HalfOctaveIndex(c.f), c.band) << static_cast<double>(c.f);

  // Every whole-octave edge 2^(k/2) falls one band low; the middle of a band is in it.
  for (int k = 2; k <= 60; k += 2) {
    EXPECT_EQ(HalfOctaveIndex(std::ldexp(1.0L, k / 2)), k - 1) << k;
    EXPECT_EQ(HalfOctaveIndex(std::pow(2.0L, (k + 0.5L) / 2)), k) << k;
    EXPECT_EQ(HalfOctaveIndex(std::pow(2.0L, (k + 1.5L) / 2)), k + 1) << k;
  }

  // No band for what has no logarithm; the top end does not overflow.
  EXPECT_EQ(HalfOctaveIndex(0.0L), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(HalfOctaveIndex(-300.0L), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(HalfOctaveIndex(std::numeric_limits<long double>::quiet_NaN()), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(HalfOctaveIndex(std::numeric_limits<long double>::infinity()), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(HalfOctaveIndex(std::numeric_limits<long double>::max()), 32767);
}

TEST(ManualLaw, PositionsAcrossTheRange)
{
  const struct {
    modes mode;
    std::int32_t position;
    long double expected;
    bool exact;
  } cases[] = {
      {modes::logarithmic, 180, 300.0L, true},
      {modes::linear, 180, 300.0L, true},
      {modes::linear, 1, 3000.0L, true},
      {modes::logarithmic, 1, 3000.0L, false},
      {modes::logarithmic, 90, 300.0L * std::pow(10.0L, 90.0L / 179), false},
      {modes::linear, 90, 300.0L + 2700.0L * 90 / 179, false},
      {modes::logarithmic, 179, 300.0L * std::pow(10.0L, 1.0L / 179), false},
      {modes::linear, 179, 300.0L + 2700.0L / 179, false},
  };
  for (const auto& c : cases) {
    const long double f = ManualFrequency(c.position, 1, 180, 300, 3000, c.mode);
    if (c.exact)
      EXPECT_EQ(f, c.expected) << int(c.mode) << " at " << c.position;
    else
      EXPECT_NEAR(static_cast<double>(f), static_cast<double>(c.expected), 1e-10) << int(c.mode) << " at " << c.position;
  }
  EXPECT_NEAR(static_cast<double>(ManualFrequency(90, 1, 180, 300, 3000, modes::logarithmic)), 954.80, 0.005);
  EXPECT_NEAR(static_cast<double>(ManualFrequency(90, 1, 180, 300, 3000, modes::linear)), 1657.54, 0.005);

  // One trackbar step is one plan step.
  const StreamSteps s = ComputeStreamSteps(300, 3000, 180, 250);
  EXPECT_NEAR(static_cast<double>(ManualFrequency(100, 1, 180, 300, 3000, modes::logarithmic) /
                                  ManualFrequency(101, 1, 180, 300, 3000, modes::logarithmic)),
              static_cast<double>(s.f_ratio), 1e-15);

  // The creation range 0..10, a falling range, and a trackbar with no range.
  EXPECT_EQ(ManualFrequency(10, 0, 10, 300, 3000, modes::linear), 300.0L);
  EXPECT_EQ(ManualFrequency(0, 0, 10, 300, 3000, modes::linear), 3000.0L);
  EXPECT_EQ(ManualFrequency(1, 1, 180, 3000, 300, modes::linear), 300.0L);
  EXPECT_EQ(ManualFrequency(5, 5, 5, 300, 3000, modes::logarithmic), 300.0L);
  // The integer product does not overflow 32 bits.
  EXPECT_EQ(ManualFrequency(0, 0, 10, 1, 2147483647, modes::linear), 2147483647.0L);
  // Ends a linear start took (0 Hz or below) have no ratio: the log law reads linearly.
  for (const auto& [lo, hi] : {std::pair{0, 3000}, std::pair{-5, 300}, std::pair{300, 0}})
    for (std::int32_t p : {1, 90, 180})
      EXPECT_EQ(ManualFrequency(p, 1, 180, lo, hi, modes::logarithmic), ManualFrequency(p, 1, 180, lo, hi, modes::linear));
}

TEST(SweepRefusal, OnlyTheLogLawBetweenBothFieldsNeedsPositiveEnds)
{
  const std::string f1 = "F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.";
  for (speeds s : {speeds::fast_stepped, speeds::fast_smooth, speeds::slow, speeds::manual}) {
    EXPECT_EQ(SweepRefusal(s, modes::logarithmic, 0, 3000), f1);
    EXPECT_EQ(SweepRefusal(s, modes::logarithmic, 300, -2147483647 - 1),
              "F2 is -2147483648 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.");
    EXPECT_EQ(SweepRefusal(s, modes::logarithmic, 1, 1), "");
    EXPECT_EQ(SweepRefusal(s, modes::linear, -5, 0), "");
  }
  for (speeds s : {speeds::white, speeds::no_sweep})
    EXPECT_EQ(SweepRefusal(s, modes::logarithmic, -5, 0), "");
}

}  // namespace
