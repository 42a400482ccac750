// The manual speed through the engine alone: the Page Up / Page Down nudge as
// heard, the trackbars' lock, and the chirp's reading of when it is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synth/sweep.h"
#include "tests/engine/expected_sound.h"
#include "tests/engine/fake_device.h"

namespace {

using Calls = std::vector<std::string>;

// The trackbars of the manual speed: positions 1 (F2) to 180 (F1).
ManualControls Bars(int left, int right, bool chirp = false)
{
  ManualControls c;
  c.left = {left, 1, 180};
  c.right = {right, 1, 180};
  c.chirp = chirp;
  return c;
}

// Plays one chunk and lets the generator refill its header.
void PlayOne(EngineRig& rig)
{
  ASSERT_TRUE(rig.device.PlayNext());
  ASSERT_EQ(rig.host.Deliver(), 1);
}

TEST(EngineManual, ANudgeIsHeardFromTheChunkAfterTheNextOneAndOnce)
{
  struct Press {
    int when;  // chunks written when the key goes down; -1: before the start
    directions direction;
  };
  struct Case {
    const char* name;
    modes mode;
    bool locked;
    int right_position;  // the left stands at 180, F1
    std::vector<Press> presses;
    std::vector<int> steps;  // per chunk played: the nudges heard in it, net
  };
  const Case cases[] = {
      {"up twice between chunks is one step", modes::logarithmic, true, 180,
       {{2, directions::up}, {2, directions::up}}, {0, 0, 0, 1, 1, 1, 1}},
      {"up, then down", modes::logarithmic, true, 180, {{2, directions::up}, {4, directions::down}},
       {0, 0, 0, 1, 1, 0, 0}},
      {"pressed while stopped: after the first chunk", modes::logarithmic, true, 180, {{-1, directions::up}},
       {0, 1, 1, 1, 1, 1, 1}},
      {"linear, down past F1", modes::linear, true, 180, {{2, directions::down}, {4, directions::down}},
       {0, 0, 0, -1, -1, -2, -2}},
      // Unlocked and apart: the nudged left frequency goes to both channels.
      {"unlocked", modes::logarithmic, false, 90, {{3, directions::up}}, {0, 0, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(FakeWaveOut::Pace::stepped);
    Generator& g = rig.generator;
    g.locked_frequencies = c.locked;
    rig.Settings(speeds::manual, c.mode, "300", "3000", false, Bars(180, c.right_position));
    auto press = [&](int when) {
      for (const Press& p : c.presses)
        if (p.when == when)
          g.direction = p.direction;
    };
    press(-1);
    g.StartOutput();
    rig.host.Deliver();
    const int chunks = static_cast<int>(c.steps.size());
    while (g.buffers_written < chunks) {
      press(g.buffers_written);
      PlayOne(rig);
    }
    // The last two chunks written play without a refill.
    ASSERT_TRUE(rig.device.PlayNext());
    ASSERT_TRUE(rig.device.PlayNext());
    g.StopOutput();

    // The steps are the sweep's: a ratio of 10^(1/179) up, its inverse down,
    // or (3000.01 - 300) / 179 Hz.
    const long double ratio = std::exp(std::log(10.0L) / 179.0L);
    EXPECT_NEAR(static_cast<double>(g.f_ratio / ratio), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(g.f_inv_ratio * ratio), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(g.f_step), 2700.01 / 179.0, 1e-12);

    const long double right_law = ManualFrequency(c.right_position, 1, 180, 300, 3000, c.mode);
    std::vector<ChunkTone> expected;
    long double f = 300.0L;
    int level = 0;
    bool nudged = false;
    for (const int step : c.steps) {
      nudged = nudged || step != level;
      for (; level < step; ++level)
        f = c.mode == modes::linear ? f + g.f_step : f * g.f_ratio;
      for (; level > step; --level)
        f = c.mode == modes::linear ? f - g.f_step : f * g.f_inv_ratio;
      expected.push_back({f, nudged || c.locked ? f : right_law});
    }
    EXPECT_TRUE(SameSamples(rig.device.played, ExpectedStream(expected, 0.5L, 0.25L)));
    EXPECT_EQ(g.direction, directions::holding);
  }
}

TEST(EngineManual, TheLockMovesTheOtherBarAndBothFollowTheLaw)
{
  struct Case {
    const char* name;
    modes mode;
    bool locked;
    bool move_left;   // which bar the person moved to position 90
    double expected;  // at position 90 of 1..180 between 300 and 3000 Hz
  };
  const Case cases[] = {
      {"log, left moved", modes::logarithmic, true, true, 954.80},
      {"log, right moved", modes::logarithmic, true, false, 954.80},
      {"linear, left moved", modes::linear, true, true, 1657.54},
      {"linear, right moved", modes::linear, true, false, 1657.54},
      {"unlocked", modes::logarithmic, false, true, 954.80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    Generator& g = rig.generator;
    g.f_min = 300;
    g.f_max = 3000;
    g.log_lin = c.mode;
    g.locked_frequencies = c.locked;
    g.fl = g.fr = 300.0L;
    g.SetControls(c.move_left ? Bars(90, 180) : Bars(180, 90), {});
    if (c.move_left)
      g.LeftFrequencyChanged();
    else
      g.RightFrequencyChanged();

    const long double moved = c.move_left ? g.fl : g.fr;
    EXPECT_NEAR(static_cast<double>(moved), c.expected, 0.005);
    if (!c.locked) {
      EXPECT_EQ(rig.view.calls, Calls{});
      EXPECT_EQ(g.fr, 300.0L);
      EXPECT_EQ(g.manual.right.position, 180);
      continue;
    }
    EXPECT_EQ(rig.view.calls, (Calls{std::string(c.move_left ? "right" : "left") + " position 90"}));
    EXPECT_EQ(g.manual.left.position, 90);
    EXPECT_EQ(g.manual.right.position, 90);
    EXPECT_EQ(g.fl, g.fr);
    ASSERT_FALSE(rig.view.left_frequencies.empty());
    ASSERT_FALSE(rig.view.right_frequencies.empty());
    EXPECT_EQ(rig.view.left_frequencies.back(), moved);
    EXPECT_EQ(rig.view.right_frequencies.back(), moved);
  }
}

TEST(EngineManual, TheChirpSumNamesTheNextChunkWhileAManualRunPlays)
{
  EngineRig rig(FakeWaveOut::Pace::stepped);
  Generator& g = rig.generator;
  rig.Settings(speeds::manual, modes::logarithmic, "300", "3000", false, Bars(180, 180, true));
  g.ChirpSwitched(true);
  g.ChirpTick(0.5L);
  ASSERT_EQ(rig.view.chirp_sums.size(), 1u);
  EXPECT_EQ(rig.view.chirp_sums.back().from, -1);  // idle: nothing to wait for
  g.ChirpSwitched(false);
  EXPECT_EQ(g.FChirpCum, 0.0);
  g.ChirpSwitched(true);

  g.StartOutput();
  rig.host.Deliver();  // chunks 0 and 1 written
  g.ChirpTick(0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().f, 0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().from, 2 * kChunkFrames);
  PlayOne(rig);  // chunk 2 takes the offset
  for (int i = 0; i < 3; ++i)
    g.ChirpTick(0.5L);
  EXPECT_EQ(g.FChirpCum, 2.0);
  EXPECT_EQ(rig.view.chirp_sums.back().from, 3 * kChunkFrames);
  EXPECT_EQ(g.fl, 302.0L);
  EXPECT_EQ(g.fr, 300.0L);  // the bars stand together: the right has no offset
  PlayOne(rig);
  ASSERT_TRUE(rig.device.PlayNext());
  ASSERT_TRUE(rig.device.PlayNext());
  EXPECT_TRUE(SameSamples(rig.device.played,
                          ExpectedStream({{300.0L, 300.0L}, {300.0L, 300.0L}, {300.5L, 300.0L}, {302.0L, 300.0L}},
                                         0.5L, 0.25L)));

  // A new run's first chunk is chunk 0 again, even before the device opens.
  g.StopOutput();
  g.StartOutput();
  g.ChirpTick(0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().from, 0);
  rig.host.Deliver();
  g.ChirpTick(0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().from, 2 * kChunkFrames);

  // Only the manual speed plays the chirp.
  g.StopOutput();
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  g.StartOutput();
  rig.host.Deliver();
  g.ChirpTick(0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().from, -1);
  g.StopOutput();
  g.ChirpTick(0.5L);
  EXPECT_EQ(rig.view.chirp_sums.back().from, -1);
}

}  // namespace
