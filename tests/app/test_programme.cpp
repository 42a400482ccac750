// The manual trackbars with their lock, and the chirp, on the real controls:
// what they show and what the engine makes of them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include <cmath>
#include <memory>

#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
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

  // The expected frequency without the chirp's offset. The scale runs backwards: position 180
  // gives 300 Hz and position 1 gives 3000 Hz. Position 90 gives 300 * 10^(90/179), about 954.8
  // Hz.
  long double Law(int position) const
  {
    return ManualFrequency(position, 1, 180, 300, 3000, modes::logarithmic);
  }
  // Rounds to a whole number before formatting, as the labels show it: 954.8 becomes "955 Hz".
  static QString Hz(long double f) { return QString::number(std::nearbyint(static_cast<double>(f)), 'f', 0) + " Hz"; }
};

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
  // The default locale belongs to the whole process, so it is restored before the check; later
  // tests expect a point as the separator.
  QLocale::setDefault(saved);
  EXPECT_EQ(text, "Cum:0,5");
}

}  // namespace
