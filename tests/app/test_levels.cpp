// Level trackbars, channel switches, the channel relation and the delayed
// rebuild one second after a level change.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/playback_support.h"

namespace {

TEST(Levels, TrackbarsMoveTogetherUnlessIndependent)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.tkbLeftLevel->SetPosition(3);
  EXPECT_EQ(f.tkbRightLevel->Position(), 3);
  EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("-3"));
  EXPECT_EQ(f.lblRightLevel->text(), QStringLiteral("-3"));
  f.grpChannels->SetItemIndex(1);  // 180 degrees: still together
  f.tkbRightLevel->SetPosition(7);
  EXPECT_EQ(f.tkbLeftLevel->Position(), 7);

  f.grpChannels->SetItemIndex(2);  // independent
  f.tkbRightLevel->SetPosition(20);
  EXPECT_EQ(f.tkbLeftLevel->Position(), 7);
  EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("-7"));
  EXPECT_EQ(f.lblRightLevel->text(), QStringLiteral("-20"));

  // Back in phase the steps stay apart until something moves.
  f.grpChannels->SetItemIndex(0);
  EXPECT_EQ(f.tkbRightLevel->Position(), 20);
  f.tbLowPower->SetPosition(10);
  EXPECT_EQ(f.tkbRightLevel->Position(), 7);
  EXPECT_EQ(f.lblLeftAttn->text(), QStringLiteral("Left Attn: -10 dB"));
  Generator& g = w.EngineState();
  EXPECT_EQ(g.left_amplitude, g.right_amplitude);
  EXPECT_NEAR(static_cast<double>(g.left_amplitude), 0.1995262315, 1e-10);  // 7 steps of 2 dB
}

TEST(Levels, SwitchedOffChannelsAndTopStep)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.tkbLeftLevel->SetPosition(0);
  EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("-0"));
  EXPECT_EQ(w.EngineState().left_amplitude, 1.0L);
  const QString attn = f.lblLeftAttn->text();
  f.chkLeft->click();
  EXPECT_EQ(w.EngineState().left_amplitude, 0.0L);
  EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("Off"));
  f.tbLowPower->SetPosition(5);
  EXPECT_EQ(f.lblLeftAttn->text(), attn);  // kept while the left channel is off
  f.chkRight->click();
  EXPECT_EQ(w.EngineState().right_amplitude, 0.0L);
  EXPECT_EQ(f.lblRightLevel->text(), QStringLiteral("Off"));
}

TEST(Levels, TimerRebuildsOnlyWhatChangedAndRestarts)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  Generator& g = w.EngineState();
  ASSERT_TRUE(g.left_sine_table_valid && g.right_sine_table_valid);

  // Moved and moved back: nothing to rebuild, nothing restarts.
  f.tkbLeftLevel->SetPosition(5);
  f.tkbLeftLevel->SetPosition(12);
  EXPECT_TRUE(f.Timer->Enabled());
  f.TimerTimer(&f);
  EXPECT_FALSE(f.Timer->Enabled());
  EXPECT_TRUE(g.left_sine_table_valid && g.right_sine_table_valid);
  EXPECT_EQ(w.device.counts().opens, 1);
  EXPECT_EQ(f.lblFnow->text(), QString());

  // Left alone changed: only its table goes stale, but the whole run restarts.
  f.grpChannels->SetItemIndex(2);  // disabled while running, but settable from code
  g.left_sine_table_valid = g.right_sine_table_valid = true;
  f.tkbLeftLevel->SetPosition(6);
  f.TimerTimer(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.counts().opens == 2 && w.device.Queued() == 2; }));
  EXPECT_EQ(g.present_left_amplitude, g.left_amplitude);
  f.btnStartClick(&f);
}

TEST(Levels, ChannelRelationMarksTablesWithoutRestart)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  Generator& g = w.EngineState();
  g.ValidateLeftTable();
  g.ValidateRightTable();
  f.grpChannels->SetItemIndex(1);
  EXPECT_EQ(g.out_level, out_levels::phase_reverse);
  EXPECT_FALSE(g.left_sine_table_valid);
  EXPECT_FALSE(g.right_sine_table_valid);
  EXPECT_EQ(w.device.counts().opens, 0);
}

}  // namespace
