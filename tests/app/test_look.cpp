// How the window reads while output runs: what it shows must stay legible
// where controls are locked for the run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "platform/label.h"
#include "platform/numspin.h"
#include "platform/radiogroup.h"
#include "tests/app/playback_support.h"

namespace {

int CursorX(QLineEdit* edit)
{
  return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

int Grey(QRgb c)
{
  return qGray(c);
}

// The darkest pixel of the caption strip among those that the disabled state
// draws differently: the caption's glyphs.
int DarkestCaptionInkWhenDisabled(QGroupBox* g)
{
  g->setEnabled(true);
  const QImage enabled = g->grab(QRect(0, 0, g->width(), 12)).toImage();
  g->setEnabled(false);
  const QImage disabled = g->grab(QRect(0, 0, g->width(), 12)).toImage();
  int darkest = 255;
  for (int y = 0; y < enabled.height(); ++y)
    for (int x = 0; x < enabled.width(); ++x)
      if (enabled.pixel(x, y) != disabled.pixel(x, y))
        darkest = std::min(darkest, Grey(disabled.pixel(x, y)));
  return darkest;
}

TEST(Look, TheMarkerReadingStaysReadableWhileASlowSweepPlays)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.chkOctaveMarker->setChecked(true);
  const QImage idle = f.lblLastMarker->grab().toImage();
  f.btnStartClick(&f);
  ASSERT_TRUE(w.Probe().sweep_running());
  ASSERT_FALSE(f.grpOctaveMarkers->isEnabled());

  // The label is its own: enabled for the slow speed, and drawn so.
  EXPECT_TRUE(f.lblLastMarker->isEnabledTo(f.grpOctaveMarkers));
  EXPECT_EQ(f.lblLastMarker->grab().toImage(), idle);
  f.lblLastMarker->setEnabled(false);
  EXPECT_NE(f.lblLastMarker->grab().toImage(), idle);  // the comparison can tell
  f.lblLastMarker->setEnabled(true);
  f.btnStartClick(&f);
}

TEST(Look, DisabledCaptionsAreGreyNotWhite)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  for (QGroupBox* g : {static_cast<QGroupBox*>(f.grpChannels), f.grpOctaveMarkers}) {
    SCOPED_TRACE(g->objectName().toStdString());
    // The classic grey is 128; the light grey of the application style
    // (190) with its white relief can hardly be told from the green.
    EXPECT_LE(DarkestCaptionInkWhenDisabled(g), 140);
  }
}

TEST(Look, TheChirpRateShowsItsLeadingDigits)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QLineEdit* edit = f.nsChirp->Edit();
  edit->clear();
  const int start = CursorX(edit);  // where the first glyph begins, unscrolled
  // Four whole digits and three decimals fit the designed box whole: with
  // the cursor at the end nothing has scrolled out on the left.
  f.nsChirp->SetValue(1234.568L);
  ASSERT_EQ(edit->text(), QStringLiteral("1234.568"));
  edit->setCursorPosition(edit->text().size());
  EXPECT_EQ(CursorX(edit) - start, edit->fontMetrics().horizontalAdvance(edit->text()));
  // Longer values show their start; the decimals are what is cut.
  for (long double v : {-1234.568L, 123456.789L}) {
    f.nsChirp->SetValue(v);
    EXPECT_EQ(edit->cursorPosition(), 0) << edit->text().toStdString();
    EXPECT_EQ(CursorX(edit), start) << edit->text().toStdString();
  }
}

}  // namespace
