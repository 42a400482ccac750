// What a start prepares, on the engine alone: the looped speeds' one
// buffer, the slow sweep's plan, a steady tone's and a manual run's first
// frequencies, and the half-octave bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "synth/noise.h"
#include "synth/sine.h"
#include "synth/sweep.h"
#include "tests/engine/fake_device.h"

namespace {

// A generator at 300..3000 Hz, logarithmic, both channels at 0.2512 with
// their tables stale, and both manual trackbars over 1..180 at 180, locked.
struct EngineProgramme : ::testing::Test {
  // The stale table flags make the first PrepareProgramme of a test build both sine tables from
  // the amplitudes set here.
  EngineProgramme()
  {
    g.f_min = 300;
    g.f_max = 3000;
    g.log_lin = modes::logarithmic;
    g.left_amplitude = 0.2512L;
    g.right_amplitude = 0.2512L;
    g.left_sine_table_valid = false;
    g.right_sine_table_valid = false;
    g.locked_frequencies = true;
    g.SetControls(Bars(180, false), StartFields{"300", "3000", false});
  }
  // Only the slow speed leaves a plan in chunk_freq. It goes back through the rig's own heap, and
  // this body runs before the rig member is destroyed.
  ~EngineProgramme() override
  {
    if (g.chunk_freq)
      rig.memory.HeapFree(g.chunk_freq);
    g.chunk_freq = nullptr;
  }

  static ManualControls Bars(int position, bool chirp)
  {
    return ManualControls{{position, 1, 180}, {position, 1, 180}, chirp};
  }
  // The expected frequency for a bar position over the fixture's range: position 180 gives 300 Hz
  // and position 1 gives 3000 Hz.
  static long double Law(int position) { return ManualFrequency(position, 1, 180, 300, 3000, modes::logarithmic); }

  // Must stay declared before g, which binds to the generator inside it; members are initialised
  // in declaration order.
  EngineRig rig;
  Generator& g = rig.generator;
};

// Each case builds the expected buffer by calling the fill functions directly, then compares it
// byte for byte with what PrepareProgramme left in the first buffer.
TEST_F(EngineProgramme, LoopedSpeedsRenderIntoTheFirstBuffer)
{
  const struct {
    speeds speed;
    int steps;  // 0: noise
    // The smooth sweep comes to 1333 * 43 = 57319 frames, 11 short of the 57330 the other two
    // return.
    int frames;
  } cases[] = {
      {speeds::fast_stepped, 20, 57330},
      {speeds::fast_smooth, 1000, 1333 * 43},
      {speeds::white, 0, 57330},
  };
  auto expected = std::make_unique<TBuffer>();
  auto left = std::make_unique<TSineTable>();
  auto right = std::make_unique<TSineTable>();
  BuildSineTable(left.get(), 0.2512L);
  // The negative amplitude stands for phase_reverse: the right table is the left one with its sign
  // turned.
  BuildSineTable(right.get(), -0.2512L);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.speed));
    g.speed = c.speed;
    g.out_level = out_levels::phase_reverse;
    // Only the right table is made stale again for each case; the left one, built in the first,
    // stays valid for the rest.
    g.right_sine_table_valid = false;
    // Arbitrary marks in two fields a looped speed must not write, checked again at the end of the
    // case.
    g.f_inv_ratio = 7.0L;
    g.left_angle = 123;
    g.random_source.Seed(77);
    // Both buffers start from the same pattern, so samples the fill leaves unwritten still compare
    // equal, and a write past the expected end shows up.
    g.p_buffer1->fill(0x1234);
    expected->fill(0x1234);

    EXPECT_EQ(g.PrepareProgramme(), c.frames);
    EXPECT_TRUE(g.left_sine_table_valid && g.right_sine_table_valid);
    EXPECT_EQ(g.chunk_freq, nullptr);
    if (c.steps) {
      const FastSweepResult r =
          FillFastSweepSamples(*expected, c.steps, 300, 3000, modes::logarithmic, *left, *right, kBufferSamples);
      EXPECT_EQ(g.fl, r.fl);
      EXPECT_EQ(g.fr, r.fr);
      EXPECT_EQ(g.f_ratio, r.f_ratio);
      EXPECT_EQ(g.f_step, r.f_step);
    } else {
      // The same seed as the generator's source, so both draw the same random sequence.
      RandomSource random(77);
      FillWhiteNoiseSamples(*expected, kBufferSamples, 0.2512L, 0.2512L, out_levels::phase_reverse, random);
      EXPECT_EQ(g.present_left_amplitude, 0.2512L);
      EXPECT_EQ(g.present_right_amplitude, 0.2512L);  // without the reversal's sign
    }
    EXPECT_EQ(0, std::memcmp(g.p_buffer1->data(), expected->data(), sizeof(TBuffer)));
    EXPECT_EQ(g.f_inv_ratio, 7.0L);  // left alone by the loops
    EXPECT_EQ(g.left_angle, 123);
    for (const audio_sample s : *g.p_buffer2)
      ASSERT_EQ(s, 0);
  }
}

TEST_F(EngineProgramme, NoiseAmplitudesAreRecordedEvenAtZero)
{
  g.speed = speeds::white;
  g.left_amplitude = 0.0L;
  g.right_amplitude = 0.5L;
  g.out_level = out_levels::independent;
  EXPECT_EQ(g.PrepareProgramme(), 57330);
  EXPECT_EQ(g.present_left_amplitude, 0.0L);
  EXPECT_EQ(g.present_right_amplitude, 0.5L);
  // Samples are interleaved with the left channel at even indexes, so this reads the silent
  // channel only.
  for (int k = 0; k < 57330; ++k)
    ASSERT_EQ((*g.p_buffer1)[2 * k], 0) << k;
}

TEST_F(EngineProgramme, SlowSweepPlansEveryChunk)
{
  const struct {
    std::int32_t f_min, f_max;
    modes mode;
    // The linear plan ends at 3000.01 because its step is (f_max + 0.01 - f_min) / 179; the
    // logarithmic ones end on f_max itself.
    long double last;
    std::int32_t octave;
  } cases[] = {
      {300, 3000, modes::logarithmic, 3000.0L, 16},
      {20, 20000, modes::logarithmic, 20000.0L, 8},
      {300, 3000, modes::linear, 3000.01L, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f_max);
    g.speed = speeds::slow;
    g.f_min = c.f_min;
    g.f_max = c.f_max;
    g.log_lin = c.mode;
    // A streamed speed returns 0 frames, since no looped buffer is rendered.
    EXPECT_EQ(g.PrepareProgramme(), 0);
    EXPECT_EQ(g.p_wave_hdr1->dwBufferLength, 44100u);
    EXPECT_EQ(g.p_wave_hdr2->dwBufferLength, 44100u);
    ASSERT_NE(g.chunk_freq, nullptr);
    EXPECT_EQ(g.chunk_freq[0], static_cast<long double>(c.f_min));
    EXPECT_NEAR(static_cast<double>(g.chunk_freq[179]), static_cast<double>(c.last), 1e-9);
    EXPECT_EQ(g.fl, static_cast<long double>(c.f_min));
    EXPECT_EQ(g.fr, g.fl);
    EXPECT_EQ(g.current_octave, c.octave);
    EXPECT_EQ(g.next_octave, c.octave);
    // The 180 planned chunks have 179 intervals between them. The ratio and the linear step are
    // both checked in every case, so both are set whatever the mode.
    const long double ratio = std::pow(static_cast<long double>(c.f_max) / c.f_min, 1.0L / 179);
    EXPECT_NEAR(static_cast<double>(g.f_ratio), static_cast<double>(ratio), 1e-15);
    EXPECT_EQ(g.f_inv_ratio, 1.0L / g.f_ratio);
    EXPECT_NEAR(static_cast<double>(g.f_step), (c.f_max + 0.01 - c.f_min) / 179, 1e-12);
    // Freed and cleared for each case, so the next null check sees a new plan and the destructor
    // does not free this one twice.
    rig.memory.HeapFree(g.chunk_freq);
    g.chunk_freq = nullptr;
  }
}

TEST_F(EngineProgramme, RefusedPlanLeavesNoPlan)
{
  g.speed = speeds::slow;
  // Refuses only a request of exactly the plan's size, 180 long doubles; allocations of other
  // sizes still succeed.
  rig.memory.SetRefusal([](std::size_t bytes) { return bytes == 180 * sizeof(long double); });
  EXPECT_EQ(g.PrepareProgramme(), 0);
  EXPECT_EQ(g.chunk_freq, nullptr);
  EXPECT_EQ(g.fl, 300.0L);
  EXPECT_EQ(g.p_wave_hdr1->dwBufferLength, 44100u);
}

TEST_F(EngineProgramme, SteadyToneAndManualStarts)
{
  g.speed = speeds::no_sweep;
  g.f_max = 5;  // F2 enters only the steps, which a steady tone does not use
  EXPECT_EQ(g.PrepareProgramme(), 0);
  EXPECT_EQ(g.fl, 300.0L);
  EXPECT_EQ(g.fr, 300.0L);
  EXPECT_EQ(g.chunk_freq, nullptr);
  EXPECT_EQ(g.current_octave, 16);

  // Manual with the chirp on: the first chunk's left frequency has the offset.
  g.f_max = 3000;
  g.speed = speeds::manual;
  g.SetControls(Bars(90, true), g.fields);  // the lock brought the right along; the chirp on
  g.FChirpCum = 2.0;
  EXPECT_EQ(g.PrepareProgramme(), 0);
  // The chirp's offset goes to the left channel alone: position 90 gives about 954.80 Hz, so the
  // left starts near 956.80 and the right at 954.80.
  EXPECT_EQ(g.fl, Law(90) + 2.0L);
  EXPECT_EQ(g.fr, Law(90));
  EXPECT_EQ(g.current_octave, HalfOctaveIndex(Law(90) + 2.0L));
  EXPECT_EQ(g.p_wave_hdr2->dwBufferLength, 44100u);
  EXPECT_EQ(g.chunk_freq, nullptr);
}

// The expected values fit two bands per octave, with an exact boundary falling in the lower one: 2
// * log2(1000) is about 19.93 and gives 19, while 1024 gives exactly 20 and still lands in 19.
TEST_F(EngineProgramme, HalfOctaveIndex)
{
  EXPECT_EQ(g.HalfOctaveIndex(1000.0L), 19);
  EXPECT_EQ(g.HalfOctaveIndex(1024.0L), 19);
  EXPECT_EQ(g.HalfOctaveIndex(2048.0L), 21);
}

}  // namespace
