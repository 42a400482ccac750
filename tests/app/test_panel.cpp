// The window as it starts, the range, mode and speed selections, the
// frequency edits, and closing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/playback_support.h"

namespace {

// Open() is used here, where the other tests in this group use OpenSettled, because the start-up
// timer must still be running when its state is checked.
TEST(Panel, StartUpState)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  EXPECT_EQ(f.grpSweepMode->ItemText(), QStringLiteral("Log"));
  EXPECT_EQ(f.gbFrequencyRange->ItemText(), QStringLiteral("Speech  (300Hz .. 3KHz)"));
  EXPECT_EQ(f.grpSweepSpeed->ItemText(), QStringLiteral("Fast (smooth)"));
  EXPECT_EQ(f.grpChannels->ItemIndex(), 0);
  EXPECT_EQ(f.edtF1->text(), QStringLiteral("300"));
  EXPECT_EQ(f.edtF2->text(), QStringLiteral("3000"));
  // The Left and Right labels show F1 as well: nothing has moved the frequency trackbars yet, so
  // they stand at the low end of the range.
  for (QLabel* l : {f.lblFMinL, f.lblFMinR, f.lblFLeft, f.lblFRight})
    EXPECT_EQ(l->text(), QStringLiteral("300"));
  for (QLabel* l : {f.lblFMaxL, f.lblFMaxR})
    EXPECT_EQ(l->text(), QStringLiteral("3000"));
  // A level trackbar's position is its attenuation in dB, so position 12 reads as "-12" on the
  // label.
  EXPECT_EQ(f.tkbLeftLevel->Position(), 12);
  EXPECT_EQ(f.tkbRightLevel->Position(), 12);
  EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("-12"));
  EXPECT_EQ(f.lblLeftAttn->text(), QStringLiteral("Left Attn: 0 dB"));
  EXPECT_EQ(f.lblFnow->text(), QStringLiteral("fast (smooth)"));
  EXPECT_FALSE(f.chkOctaveMarker->isEnabled());
  EXPECT_FALSE(f.tkbLeftFrequency->isEnabled());
  EXPECT_TRUE(f.Timer->Enabled());

  // The dB scale: six labels between the level trackbars, top to bottom (on
  // their ticks: Look.TheDbScaleSitsOnItsTicks).
  struct Scale {
    const char* text;
    QColor colour;
  };
  const Scale scale[] = {{"0", QColor(255, 0, 0)},      {"-5", QColor(255, 0, 0)},  {"-10", QColor(255, 255, 0)},
                         {"-15", QColor(0, 128, 0)},    {"-20", QColor(0, 128, 0)}, {"-25", QColor(0, 128, 0)}};
  // Starting at -1 lets a first label at y = 0 pass. After that each label must lie strictly below
  // the one before, which proves the order from top to bottom.
  int above = -1;
  for (const Scale& s : scale) {
    QLabel* found = nullptr;
    // The two level labels are excluded by pointer, so that a reading such as "-10" could not be
    // taken for the scale's own label of that text.
    for (QLabel* l : f.GroupBox1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (l->text() == QLatin1String(s.text) && l != f.lblLeftLevel && l != f.lblRightLevel)
        found = l;
    // This must be an ASSERT, as the checks below dereference the pointer.
    ASSERT_NE(found, nullptr) << s.text;
    EXPECT_GT(found->y(), above) << s.text;
    above = found->y();
    EXPECT_EQ(found->x(), 0);
    EXPECT_EQ(found->width(), f.GroupBox1->width());
    EXPECT_EQ(found->palette().color(QPalette::WindowText), s.colour) << s.text;
  }

  // One second on, the level timer marks both tables stale and stops.
  f.TimerTimer(&f);
  EXPECT_FALSE(w.EngineState().left_sine_table_valid);
  EXPECT_EQ(f.lblFnow->text(), QString());
  EXPECT_FALSE(f.Timer->Enabled());
}

// Walks through all seven speeds in one window, so each row also checks that the controls of the
// row before were put back. Fast smooth, the start-up choice, comes last, when picking it is a
// change again.
TEST(Panel, SpeedsShowTheirControls)
{
  struct Case {
    int item;
    speeds speed;
    bool f1, f2, markers, manual;
    const char* now;
  };
  // White and pink give the same engine speed, so in these rows only the text of lblFnow tells
  // them apart.
  const Case cases[] = {
      {kFastStepped, speeds::fast_stepped, true, true, false, false, "fast (stepped)"},
      {kSlow, speeds::slow, true, true, true, false, "slow"},
      {kManual, speeds::manual, true, true, false, true, "manual"},
      {kWhite, speeds::white, false, false, false, false, "white noise"},
      {kPink, speeds::white, false, false, false, false, "pink noise"},
      {kNoSweep, speeds::no_sweep, true, false, false, false, "no sweep"},
      {kFastSmooth, speeds::fast_smooth, true, true, false, false, "fast (smooth)"},
  };
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    f.grpSweepSpeed->SetItemIndex(c.item);
    EXPECT_EQ(w.EngineState().speed, c.speed);
    // isVisibleTo asks whether the edit would show if the window did. Plain isVisible would be
    // false for every child of a window that is not on screen.
    EXPECT_EQ(f.edtF1->isVisibleTo(&f), c.f1);
    EXPECT_EQ(f.edtF2->isVisibleTo(&f), c.f2);
    EXPECT_EQ(f.chkOctaveMarker->isEnabled(), c.markers);
    EXPECT_EQ(f.lblLastMarker->isEnabled(), c.markers);
    // The list type is spelled out because the pointers are of different widget classes, from
    // which no common element type can be deduced.
    for (QWidget* m : std::initializer_list<QWidget*>{f.tkbLeftFrequency, f.tkbRightFrequency, f.cbLockFreq,
                                                      f.lblFMinL, f.lblFMaxR, f.lblFLeft})
      EXPECT_EQ(m->isEnabled(), c.manual);
    EXPECT_EQ(f.lblFnow->text(), QLatin1String(c.now));
    // Choosing a speed must not start a sweep, so the direction stays at holding in every row.
    EXPECT_EQ(w.EngineState().direction, directions::holding);
  }
  // The pink item says every time that it plays white noise.
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.grpSweepSpeed->SetItemIndex(kPink);
  // One message comes from the pink row of the table and one from the second pick above; the other
  // speeds add none.
  EXPECT_EQ(w.dialogs.messages,
            QStringList(2, QStringLiteral("Pink not supported in this release (using White)...")));
}

TEST(Panel, ManualWidensTheFrequencyTrackbarsOnce)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kManual);
  // Position 180, the maximum, is the bottom of the trackbar and stands for F1, which is why the
  // labels below read 300 Hz.
  for (TTrackBar* t : {f.tkbLeftFrequency, f.tkbRightFrequency}) {
    EXPECT_EQ(t->Min(), 1);
    EXPECT_EQ(t->Max(), 180);
    EXPECT_EQ(t->Position(), 180);
    EXPECT_EQ(t->PageSize(), 10);
  }
  EXPECT_EQ(f.lblFLeft->text(), QStringLiteral("300 Hz"));  // the handlers ran
  EXPECT_EQ(f.lblFRight->text(), QStringLiteral("300 Hz"));

  // Away and back: the trackbars stay at their bottom, so no handler runs.
  f.grpSweepSpeed->SetItemIndex(kSlow);
  EXPECT_FALSE(f.tkbLeftFrequency->isEnabled());
  EXPECT_EQ(f.tkbLeftFrequency->Max(), 180);
  EXPECT_EQ(f.tkbLeftFrequency->Position(), 180);
  f.grpSweepSpeed->SetItemIndex(kManual);
  // The trackbar handler writes its text with " Hz", as the first visit showed. The bare "300" is
  // therefore proof that no handler ran this time.
  EXPECT_EQ(f.lblFLeft->text(), QStringLiteral("300"));
  EXPECT_EQ(f.lblFRight->text(), QStringLiteral("300"));
}

// A new range must rewrite the edits and the end labels but leave the trackbar and its frequency
// label as they were. Speech is the start-up range, so it comes last to make each row a real
// change.
TEST(Panel, RangesFillTheEditsAndLabelsOnly)
{
  struct Case {
    int item;
    ranges range;
    const char* f1;
    const char* f2;
    const char* now;
  };
  const Case cases[] = {{kWide, ranges::wide, "20", "20000", "wide"},
                        {kHF, ranges::hf, "1000", "15000", "hf"},
                        {kLF, ranges::lf, "50", "1000", "lf"},
                        {kSpeech, ranges::mf, "300", "3000", "mf"}};
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kManual);
  // A place away from the bottom gives the label a frequency that depends on both ends of the
  // range, so a recalculation on a range change would show as a different text.
  f.tkbLeftFrequency->SetPosition(90);
  const QString left = f.lblFLeft->text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    f.gbFrequencyRange->SetItemIndex(c.item);
    EXPECT_EQ(w.EngineState().range, c.range);
    EXPECT_EQ(f.edtF1->text(), QLatin1String(c.f1));
    EXPECT_EQ(f.edtF2->text(), QLatin1String(c.f2));
    EXPECT_EQ(f.lblFMinL->text(), QLatin1String(c.f1));
    EXPECT_EQ(f.lblFMaxR->text(), QLatin1String(c.f2));
    EXPECT_EQ(f.lblFnow->text(), QLatin1String(c.now));
    EXPECT_EQ(f.tkbLeftFrequency->Position(), 90);
    EXPECT_EQ(f.lblFLeft->text(), left);
  }
  // The end labels copy the edit's text as it is typed, without reading it as a number, so even
  // text that is no number must arrive unchanged.
  f.edtF1->setText(QStringLiteral("12ab"));
  EXPECT_EQ(f.lblFMinL->text(), QStringLiteral("12ab"));
  EXPECT_EQ(f.lblFMinR->text(), QStringLiteral("12ab"));
}

TEST(Panel, SelectionsRestartOnlyRunningOutput)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepMode->SetItemIndex(kLinear);
  f.gbFrequencyRange->SetItemIndex(kWide);
  // With nothing playing, the two selections above must not have opened the device.
  EXPECT_EQ(w.device.counts().opens, 0);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  // Two queued buffers mean that the start is complete. At the stepped pace they stay queued until
  // the test plays them.
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  f.grpSweepMode->SetItemIndex(kLog);
  // Both conditions are needed: two buffers were already queued in the first run, and the second
  // open alone would not show that the new run has filled its queue.
  ASSERT_TRUE(RunUntil([&] { return w.device.counts().opens == 2 && w.device.Queued() == 2; }));
  f.gbFrequencyRange->SetItemIndex(kLF);
  ASSERT_TRUE(RunUntil([&] { return w.device.counts().opens == 3 && w.device.Queued() == 2; }));
  // The start button also stops, so the same handler ends the run.
  f.btnStartClick(&f);
  EXPECT_FALSE(w.Probe().Playing());
}

TEST(Panel, ClosingWhileASlowSweepPlaysStopsFirst)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.show();
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  EXPECT_TRUE(f.close());
  // No events are run between close() and these checks, so the stop has to be finished by the time
  // close() returns.
  EXPECT_FALSE(w.device.IsOpen());
  EXPECT_EQ(w.device.counts().closes, 1);
  EXPECT_FALSE(w.Probe().Playing());
  EXPECT_TRUE(w.EngineState().shutoff);
  EXPECT_TRUE(w.dialogs.messages.isEmpty());
  // The fixture's memory counter outlives the window, so the blocks can be counted after the
  // window has gone.
  w.window.reset();
  EXPECT_EQ(w.memory.LiveBlocks(), 0);
}

}  // namespace
