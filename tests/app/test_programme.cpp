// The window's per-start preparation, the manual trackbars with their lock,
// and the chirp, on the real controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include <cmath>
#include <cstring>
#include <memory>

#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "synth/noise.h"
#include "synth/sine.h"
#include "synth/sweep.h"
#include "tests/app/probe.h"

namespace {

// A window at 300..3000 Hz, logarithmic, both channels at the initial level,
// and both frequency trackbars spread to the manual range 1..180 at 180.
struct Programme : ::testing::Test {
  WindowFixture w;
  TfQuorvox* f = nullptr;
  Generator* g = nullptr;

  void SetUp() override
  {
    f = &w.Open();
    g = &w.EngineState();
    g->f_min = 300;
    g->f_max = 3000;
    g->log_lin = modes::logarithmic;
    g->left_amplitude = 0.2512L;
    g->right_amplitude = 0.2512L;
    g->left_sine_table_valid = false;
    g->right_sine_table_valid = false;
    g->locked_frequencies = true;
    // Manual and back spreads both trackbars to 1..180 at 180.
    f->grpSweepSpeed->SetItemIndex(kSpeedManual);
    f->grpSweepSpeed->SetItemIndex(kSpeedFastSmooth);
    g->f_min = 300;
    g->f_max = 3000;
  }
  void TearDown() override
  {
    if (g->chunk_freq)
      w.memory.HeapFree(g->chunk_freq);
    g->chunk_freq = nullptr;
  }

  int Prepare() { return w.Probe().PrepareProgramme(); }
  long double Law(int position) const
  {
    return ManualFrequency(position, 1, 180, 300, 3000, modes::logarithmic);
  }
  static QString Hz(long double f) { return QString::number(std::nearbyint(static_cast<double>(f)), 'f', 0) + " Hz"; }
};

TEST_F(Programme, LoopedSpeedsRenderIntoTheFirstBuffer)
{
  const struct {
    speeds speed;
    int steps;  // 0: noise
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
  BuildSineTable(right.get(), -0.2512L);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.speed));
    g->speed = c.speed;
    g->out_level = out_levels::phase_reverse;
    g->right_sine_table_valid = false;
    g->f_inv_ratio = 7.0L;
    g->left_angle = 123;
    g->random_source.Seed(77);
    g->p_buffer1->fill(0x1234);
    expected->fill(0x1234);

    EXPECT_EQ(Prepare(), c.frames);
    EXPECT_TRUE(g->left_sine_table_valid && g->right_sine_table_valid);
    EXPECT_EQ(g->chunk_freq, nullptr);
    if (c.steps) {
      const FastSweepResult r =
          FillFastSweepSamples(*expected, c.steps, 300, 3000, modes::logarithmic, *left, *right, kBufferSamples);
      EXPECT_EQ(g->fl, r.fl);
      EXPECT_EQ(g->fr, r.fr);
      EXPECT_EQ(g->f_ratio, r.f_ratio);
      EXPECT_EQ(g->f_step, r.f_step);
    } else {
      RandomSource random(77);
      FillWhiteNoiseSamples(*expected, kBufferSamples, 0.2512L, 0.2512L, out_levels::phase_reverse, random);
      EXPECT_EQ(g->present_left_amplitude, 0.2512L);
      EXPECT_EQ(g->present_right_amplitude, 0.2512L);  // without the reversal's sign
    }
    EXPECT_EQ(0, std::memcmp(g->p_buffer1->data(), expected->data(), sizeof(TBuffer)));
    EXPECT_EQ(g->f_inv_ratio, 7.0L);  // left alone by the loops
    EXPECT_EQ(g->left_angle, 123);
    for (const audio_sample s : *g->p_buffer2)
      ASSERT_EQ(s, 0);
  }
}

TEST_F(Programme, NoiseAmplitudesAreRecordedEvenAtZero)
{
  g->speed = speeds::white;
  g->left_amplitude = 0.0L;
  g->right_amplitude = 0.5L;
  g->out_level = out_levels::independent;
  EXPECT_EQ(Prepare(), 57330);
  EXPECT_EQ(g->present_left_amplitude, 0.0L);
  EXPECT_EQ(g->present_right_amplitude, 0.5L);
  for (int k = 0; k < 57330; ++k)
    ASSERT_EQ((*g->p_buffer1)[2 * k], 0) << k;
}

TEST_F(Programme, SlowSweepPlansEveryChunk)
{
  const struct {
    std::int32_t f_min, f_max;
    modes mode;
    long double last;
    std::int32_t octave;
  } cases[] = {
      {300, 3000, modes::logarithmic, 3000.0L, 16},
      {20, 20000, modes::logarithmic, 20000.0L, 8},
      {300, 3000, modes::linear, 3000.01L, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f_max);
    g->speed = speeds::slow;
    g->f_min = c.f_min;
    g->f_max = c.f_max;
    g->log_lin = c.mode;
    EXPECT_EQ(Prepare(), 0);
    EXPECT_EQ(g->p_wave_hdr1->dwBufferLength, 44100u);
    EXPECT_EQ(g->p_wave_hdr2->dwBufferLength, 44100u);
    ASSERT_NE(g->chunk_freq, nullptr);
    EXPECT_EQ(g->chunk_freq[0], static_cast<long double>(c.f_min));
    EXPECT_NEAR(static_cast<double>(g->chunk_freq[179]), static_cast<double>(c.last), 1e-9);
    EXPECT_EQ(g->fl, static_cast<long double>(c.f_min));
    EXPECT_EQ(g->fr, g->fl);
    EXPECT_EQ(g->current_octave, c.octave);
    EXPECT_EQ(g->next_octave, c.octave);
    const long double ratio = std::pow(static_cast<long double>(c.f_max) / c.f_min, 1.0L / 179);
    EXPECT_NEAR(static_cast<double>(g->f_ratio), static_cast<double>(ratio), 1e-15);
    EXPECT_EQ(g->f_inv_ratio, 1.0L / g->f_ratio);
    EXPECT_NEAR(static_cast<double>(g->f_step), (c.f_max + 0.01 - c.f_min) / 179, 1e-12);
    w.memory.HeapFree(g->chunk_freq);
    g->chunk_freq = nullptr;
  }
}

TEST_F(Programme, RefusedPlanLeavesNoPlan)
{
  g->speed = speeds::slow;
  w.memory.SetRefusal([](std::size_t bytes) { return bytes == 180 * sizeof(long double); });
  EXPECT_EQ(Prepare(), 0);
  EXPECT_EQ(g->chunk_freq, nullptr);
  EXPECT_EQ(g->fl, 300.0L);
  EXPECT_EQ(g->p_wave_hdr1->dwBufferLength, 44100u);
}

TEST_F(Programme, SteadyToneAndManualStarts)
{
  g->speed = speeds::no_sweep;
  g->f_max = 5;  // F2 enters only the steps, which a steady tone does not use
  EXPECT_EQ(Prepare(), 0);
  EXPECT_EQ(g->fl, 300.0L);
  EXPECT_EQ(g->fr, 300.0L);
  EXPECT_EQ(g->chunk_freq, nullptr);
  EXPECT_EQ(g->current_octave, 16);

  // Manual with the chirp on: the first chunk's left frequency has the offset.
  g->f_max = 3000;
  g->speed = speeds::manual;
  f->tkbLeftFrequency->SetPosition(90);
  ASSERT_EQ(f->tkbRightFrequency->Position(), 90);
  f->cbChirp->click();  // on
  g->FChirpCum = 2.0;
  EXPECT_EQ(Prepare(), 0);
  EXPECT_EQ(g->fl, Law(90) + 2.0L);
  EXPECT_EQ(g->fr, Law(90));
  EXPECT_EQ(g->current_octave, HalfOctaveIndex(Law(90) + 2.0L));
  EXPECT_EQ(g->p_wave_hdr2->dwBufferLength, 44100u);
  EXPECT_EQ(g->chunk_freq, nullptr);
}

TEST_F(Programme, ManualLabelsAtTheWorkedPositions)
{
  const struct {
    modes mode;
    const char* label;
  } cases[] = {{modes::logarithmic, "955 Hz"}, {modes::linear, "1658 Hz"}};
  for (const auto& c : cases) {
    g->log_lin = c.mode;
    f->tkbLeftFrequency->SetPosition(180);
    f->tkbLeftFrequency->SetPosition(90);
    EXPECT_EQ(f->lblFLeft->text(), c.label);
    EXPECT_EQ(f->lblFRight->text(), c.label);
    EXPECT_EQ(g->fl, ManualFrequency(90, 1, 180, 300, 3000, c.mode));
    f->tkbLeftFrequency->SetPosition(1);
    EXPECT_EQ(f->lblFLeft->text(), "3000 Hz");
    f->tkbLeftFrequency->SetPosition(180);
    EXPECT_EQ(g->fl, 300.0L);
    EXPECT_EQ(f->lblFLeft->text(), "300 Hz");
  }
}

TEST_F(Programme, LockCascade)
{
  // Lock on, chirp off: either trackbar brings the other; both frequencies equal.
  f->tkbLeftFrequency->SetPosition(90);
  EXPECT_EQ(f->tkbRightFrequency->Position(), 90);
  EXPECT_EQ(g->fl, Law(90));
  EXPECT_EQ(g->fr, Law(90));
  f->tkbRightFrequency->SetPosition(40);
  EXPECT_EQ(f->tkbLeftFrequency->Position(), 40);
  EXPECT_EQ(g->fl, Law(40));
  EXPECT_EQ(g->fr, Law(40));
  EXPECT_EQ(f->lblFLeft->text(), Hz(Law(40)));

  // Lock on, chirp on: the left brings the offset to the right.
  f->cbChirp->click();  // on
  g->FChirpCum = 2.0;
  f->tkbLeftFrequency->SetPosition(90);
  EXPECT_EQ(f->tkbRightFrequency->Position(), 90);
  EXPECT_EQ(g->fl, Law(90) + 2.0L);
  EXPECT_EQ(g->fr, g->fl);
  EXPECT_EQ(f->lblFLeft->text(), "957 Hz");
  EXPECT_EQ(f->lblFRight->text(), "955 Hz");  // the right's own law, shown before it took the left's value

  // The right moved: both end at the right's law without the offset, while
  // the left label keeps the offset its handler showed.
  f->tkbRightFrequency->SetPosition(50);
  EXPECT_EQ(f->tkbLeftFrequency->Position(), 50);
  EXPECT_EQ(g->fr, Law(50));
  EXPECT_EQ(g->fl, Law(50));
  EXPECT_EQ(f->lblFLeft->text(), Hz(Law(50) + 2.0L));
  EXPECT_EQ(f->lblFRight->text(), Hz(Law(50)));

  // Lock off: each trackbar sets its own channel only; the check box alone
  // does not bring the trackbars together.
  f->cbLockFreq->setChecked(false);
  f->cbLockFreqClick(f->cbLockFreq);
  EXPECT_FALSE(g->locked_frequencies);
  f->cbChirp->click();  // off
  f->tkbLeftFrequency->SetPosition(30);
  EXPECT_EQ(f->tkbRightFrequency->Position(), 50);
  EXPECT_EQ(g->fl, Law(30));
  EXPECT_EQ(g->fr, Law(50));
  f->tkbRightFrequency->SetPosition(100);
  EXPECT_EQ(f->tkbLeftFrequency->Position(), 30);
  EXPECT_EQ(g->fr, Law(100));
  EXPECT_EQ(g->fl, Law(30));
  f->cbLockFreq->setChecked(true);
  f->cbLockFreqClick(f->cbLockFreq);
  EXPECT_EQ(f->tkbRightFrequency->Position(), 100);
  f->tkbLeftFrequency->SetPosition(31);
  EXPECT_EQ(f->tkbRightFrequency->Position(), 31);
}

TEST_F(Programme, ChirpTicks)
{
  f->tkbLeftFrequency->SetPosition(90);
  f->nsChirp->SetValue(0.5L);
  f->cbChirp->setChecked(true);
  f->cbChirpClick(f->cbChirp);
  EXPECT_TRUE(f->timerChirp->Enabled());
  g->fr = 1234.0L;
  for (int i = 0; i < 4; ++i)
    f->timerChirpTimer(f->timerChirp);
  EXPECT_EQ(g->FChirpCum, 2.0);
  EXPECT_EQ(f->lblChirpCum->text(), "Cum:2");
  EXPECT_EQ(g->fl, Law(90) + 2.0L);
  EXPECT_EQ(g->fr, 1234.0L);
  EXPECT_EQ(f->lblFLeft->text(), "957 Hz");

  // Off: the offset is gone, the timer stops, the label and fl stay.
  f->cbChirp->setChecked(false);
  f->cbChirpClick(f->cbChirp);
  EXPECT_EQ(g->FChirpCum, 0.0);
  EXPECT_FALSE(f->timerChirp->Enabled());
  EXPECT_EQ(f->lblChirpCum->text(), "Cum:2");
  EXPECT_EQ(g->fl, Law(90) + 2.0L);

  // On again counts from 0; a negative rate makes the offset fall.
  f->cbChirp->setChecked(true);
  f->cbChirpClick(f->cbChirp);
  f->nsChirp->SetValue(-0.25L);
  for (int i = 0; i < 3; ++i)
    f->timerChirpTimer(f->timerChirp);
  EXPECT_EQ(f->lblChirpCum->text(), "Cum:-0.75");
  EXPECT_EQ(g->fl, Law(90) - 0.75L);

  // Four significant digits, then the exponent.
  g->FChirpCum = 12339.5;
  f->nsChirp->SetValue(0.5L);
  f->timerChirpTimer(f->timerChirp);
  EXPECT_EQ(f->lblChirpCum->text(), "Cum:1.234E4");
}

TEST_F(Programme, ChirpLabelUsesTheLocaleSeparator)
{
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  f->nsChirp->SetValue(0.25L);
  f->cbChirp->setChecked(true);
  f->cbChirpClick(f->cbChirp);
  f->timerChirpTimer(f->timerChirp);
  f->timerChirpTimer(f->timerChirp);
  const QString text = f->lblChirpCum->text();
  QLocale::setDefault(saved);
  EXPECT_EQ(text, "Cum:0,5");
}

TEST_F(Programme, HalfOctaveIndexOfTheWindow)
{
  EXPECT_EQ(g->HalfOctaveIndex(1000.0L), 19);
  EXPECT_EQ(g->HalfOctaveIndex(1024.0L), 19);
  EXPECT_EQ(g->HalfOctaveIndex(2048.0L), 21);
}

}  // namespace
