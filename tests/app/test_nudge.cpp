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
  const int before = w.device.counts().writes;
  ASSERT_TRUE(w.device.PlayNext());
  ASSERT_TRUE(RunUntil([&] { return w.device.counts().writes > before; }));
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
    if (f && w.Probe().Playing())
      f->btnStartClick(f);
  }
};

// The steps a nudge takes are the engine's (EngineManual); through the
// window, a key pressed on the Start button is heard as that step.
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
    Generator& g = w.EngineState();
    const long double before = g.fl;
    Press(f, kPageUp);
    EXPECT_EQ(g.direction, directions::up);  // taken, but only the manual speed acts on it
    PlayOne(w);
    if (item == kNoSweep) {
      EXPECT_EQ(g.fl, before);
    } else {
      EXPECT_GT(g.fl, before);  // the plan's next entry, not a nudge
    }
    EXPECT_EQ(g.direction, directions::up);
    f.btnStartClick(&f);
  }
}

}  // namespace
