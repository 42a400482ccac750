// The sine tables the levels and the channels' relation build, the
// oscillator that reads them, and which speeds loop.
#include <gtest/gtest.h>

#include "tests/engine/fake_device.h"

namespace {

TEST(EngineTables, SpeedOrdinalsSplitLoopedFromStreamed)
{
  const speeds looped[] = {speeds::fast_stepped, speeds::fast_smooth, speeds::white, speeds::pink};
  const speeds streamed[] = {speeds::slow, speeds::programmed, speeds::manual, speeds::no_sweep};
  for (speeds s : looped)
    EXPECT_TRUE(IsLoopedSpeed(s) && !IsStreamedSpeed(s));
  for (speeds s : streamed)
    EXPECT_TRUE(IsStreamedSpeed(s) && !IsLoopedSpeed(s));
}

TEST(EngineTables, TablesFollowAmplitudeAndRelation)
{
  EngineRig rig;
  Generator& g = rig.generator;
  g.left_amplitude = 0.5L;
  g.right_amplitude = 0.5L;
  g.out_level = out_levels::phase_reverse;
  g.left_sine_table_valid = false;
  g.right_sine_table_valid = false;
  g.ValidateLeftTable();
  g.ValidateRightTable();
  EXPECT_TRUE(g.left_sine_table_valid);
  EXPECT_TRUE(g.right_sine_table_valid);
  EXPECT_EQ(g.present_left_amplitude, 0.5L);
  EXPECT_EQ(g.present_right_amplitude, 0.5L);  // without the reversal's sign
  for (int k = 0; k < kSineTableSize; ++k)
    ASSERT_EQ((*g.right_sine_table)[k], -(*g.left_sine_table)[k]) << k;
  EXPECT_EQ((*g.left_sine_table)[8192], 16384);

  // A valid table is left alone even if the amplitude moved on.
  g.left_amplitude = 1.0L;
  g.ValidateLeftTable();
  EXPECT_EQ((*g.left_sine_table)[8192], 16384);
  EXPECT_EQ(g.present_left_amplitude, 0.5L);
}

TEST(EngineTables, ToneChannelFollowsTheTable)
{
  EngineRig rig;
  Generator& g = rig.generator;
  g.left_amplitude = 1.0L;
  g.right_amplitude = 1.0L;
  g.ValidateLeftTable();
  g.ValidateRightTable();
  PBuffer b = g.p_buffer1;
  std::int32_t pl = 0, pr = 0;
  g.FillTone(g.right_sine_table, b, 11025.0L, pr, 0, 4);
  EXPECT_EQ((*b)[0], 0);
  EXPECT_EQ((*b)[3], 32767);  // frame 1, right channel
  EXPECT_EQ((*b)[2], 0);      // left untouched
  g.FillTone(g.left_sine_table, b, 11025.0L, pl, 0, 4);
  EXPECT_EQ((*b)[2], 32767);
  EXPECT_EQ(pl, pr);
}

}  // namespace
