// How the window reads while output runs: what it shows must stay legible
// where controls are locked for the run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <vector>

#include "controls/label.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/trackbar.h"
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
  ASSERT_TRUE(w.Probe().Playing());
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

// The rows of a vertical trackbar's tick marks (those left of its groove),
// as drawn, in its own coordinates: each the middle of a dark run.
std::vector<double> TickRows(QWidget* bar)
{
  const QImage image = bar->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  const int x = qRound(3 * scale);
  std::vector<double> rows;
  int run = -1;
  for (int y = 0; y <= image.height(); ++y) {
    const bool dark = y < image.height() && Grey(image.pixel(x, y)) < 150;
    if (dark && run < 0)
      run = y;
    if (!dark && run >= 0) {
      rows.push_back((run + y) / 2.0 / scale);
      run = -1;
    }
  }
  return rows;
}

TEST(Look, TheDbScaleSitsOnItsTicks)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  std::vector<QLabel*> scale;
  for (QLabel* l : f.GroupBox1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!qobject_cast<TLabel*>(l))
      scale.push_back(l);
  std::sort(scale.begin(), scale.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
  const std::vector<double> ticks = TickRows(f.tkbLeftLevel);
  ASSERT_EQ(scale.size(), 6u);
  ASSERT_EQ(ticks.size(), 6u);  // every 5 steps of 0..26
  for (size_t i = 0; i < scale.size(); ++i) {
    QLabel* label = scale[i];
    SCOPED_TRACE(label->text().toStdString());
    // The middle of the digits' ink (the labels draw at the top of their box).
    const QFontMetricsF metrics(label->font());
    const QRectF digits = metrics.tightBoundingRect(label->text().remove(QLatin1Char('-')));
    const double middle = label->y() + metrics.ascent() + digits.center().y();
    EXPECT_NEAR(middle, f.tkbLeftLevel->y() + ticks[i], 1.0);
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
