// Page Up and Page Down on the Start button: one sweep step of the manual
// frequency at the next chunk, and nothing heard in the other speeds.
#include <gtest/gtest.h>

#include <QCheckBox>

#include <cmath>
#include <memory>

#include "controls/trackbar.h"
#include "synth/sine.h"
#include "tests/app/playback_support.h"

namespace {

constexpr std::uint16_t kPageUp = 33;
constexpr std::uint16_t kPageDown = 34;

void Press(TfQuorvox& f, std::uint16_t key)
{
  f.btnStartKeyDown(f.btnStart, key, Qt::NoModifier);
}

// Plays the oldest queued chunk and waits for its refill.
void PlayOne(WindowFixture& w)
{
  const int before = w.Probe().buffers_written();
  ASSERT_TRUE(w.device.PlayNext());
  ASSERT_TRUE(RunUntil([&] { return w.Probe().buffers_written() > before; }));
}

struct ManualNudge : ::testing::Test {
  WindowFixture w{SimWaveOut::Pace::Stepped};
  TfQuorvox* f = nullptr;

  void StartManual(int modeItem)
  {
    f = &OpenSettled(w);
    f->grpSweepMode->SetItemIndex(modeItem);
    f->grpSweepSpeed->SetItemIndex(kManual);
  }
  void Start()
  {
    f->btnStartClick(f);
    ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  }
  void TearDown() override
  {
    if (f && w.Probe().sweep_running())
      f->btnStartClick(f);
  }
};

TEST_F(ManualNudge, EachKeyStepsOnceByTheSweepLaw)
{
  StartManual(kLog);
  Start();
  auto g = w.Probe();
  const long double f0 = g.fl();
  EXPECT_EQ(f0, 300.0L);
  const long double ratio = std::exp(std::log(3000.0L / 300.0L) / 179.0L);

  Press(*f, kPageUp);
  Press(*f, kPageUp);  // several presses between chunks make one step
  PlayOne(w);
  EXPECT_NEAR(static_cast<double>(g.fl() / f0), static_cast<double>(ratio), 1e-15);
  EXPECT_EQ(g.fr(), g.fl());
  PlayOne(w);  // no key: the frequency holds
  EXPECT_NEAR(static_cast<double>(g.fl() / f0), static_cast<double>(ratio), 1e-15);
  Press(*f, kPageDown);
  PlayOne(w);
  EXPECT_NEAR(static_cast<double>(g.fl()), static_cast<double>(f0), 1e-9);

  // Past F1 the steps go on.
  for (int i = 0; i < 3; ++i) {
    Press(*f, kPageDown);
    PlayOne(w);
  }
  EXPECT_LT(g.fl(), 300.0L);
}

TEST_F(ManualNudge, LinearStepsByTheIncrement)
{
  StartManual(kLinear);
  Start();
  auto g = w.Probe();
  Press(*f, kPageUp);
  PlayOne(w);
  EXPECT_NEAR(static_cast<double>(g.fl()), 300.0 + 2700.01 / 179.0, 1e-9);
}

TEST_F(ManualNudge, ANudgeBringsTheRightChannelAlong)
{
  StartManual(kLog);
  f->cbLockFreq->click();  // unlocked
  f->tkbRightFrequency->SetPosition(1);
  Start();
  auto g = w.Probe();
  EXPECT_EQ(g.fr(), 3000.0L);
  Press(*f, kPageUp);
  PlayOne(w);
  EXPECT_EQ(g.fr(), g.fl());
  EXPECT_LT(g.fr(), 400.0L);
}

TEST_F(ManualNudge, AKeyPressedWhileStoppedActsAfterTheFirstChunk)
{
  StartManual(kLog);
  Press(*f, kPageUp);
  Start();
  ASSERT_TRUE(w.device.PlayNext());
  ASSERT_TRUE(w.device.PlayNext());
  ASSERT_EQ(w.device.PlayedFrames(), 2u * kChunkFrames);

  // Chunk 1 at 300 Hz from phase 0, chunk 2 one step up, phase running on.
  auto table = std::make_unique<TSineTable>();
  BuildSineTable(table.get(), std::pow(10.0L, -12.0L / 20.0L));
  auto expected = std::make_unique<TBuffer>();
  std::int32_t phase = 0;
  FillToneSamples(*table, *expected, 300.0L, phase, 0, kChunkFrames);
  FillToneSamples(*table, *expected, 300.0L * std::exp(std::log(10.0L) / 179.0L), phase, 2 * kChunkFrames,
                  kChunkFrames);
  for (int i = 0; i < 2 * kChunkFrames; ++i)
    ASSERT_EQ(w.device.Played()[2 * i], (*expected)[2 * i]) << "frame " << i;
}

TEST(Nudge, NothingHeardInOtherSpeeds)
{
  for (int item : {kSlow, kNoSweep}) {
    WindowFixture w(SimWaveOut::Pace::Stepped);
    TfQuorvox& f = OpenSettled(w);
    f.grpSweepSpeed->SetItemIndex(item);
    f.btnStartClick(&f);
    ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
    auto g = w.Probe();
    const long double before = g.fl();
    Press(f, kPageUp);
    EXPECT_EQ(g.direction(), directions::up);  // taken, but only the manual speed acts on it
    PlayOne(w);
    if (item == kNoSweep) {
      EXPECT_EQ(g.fl(), before);
    } else {
      EXPECT_GT(g.fl(), before);  // the plan's next entry, not a nudge
    }
    EXPECT_EQ(g.direction(), directions::up);
    f.btnStartClick(&f);
  }
}

}  // namespace
