// What the speakers look like: in the picture, at every layout, from its
// smallest size up, each speaker's button stands clear of the others and
// inside the picture; the speaker check's window shows each announcement whole.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "devices/waveout_sim.h"
#include "panel/signals/signals_panel.h"
#include "panel/signals/speaker_check_view.h"
#include "panel/signals/speaker_picture.h"

TEST(SpeakerPicture, NoSpeakerCoversAnotherAtAnyLayoutOrSize)
{
  SpeakerPicture picture;
  for (const QSize size : {picture.minimumSize(), QSize(340, 180), QSize(600, 400)}) {
    picture.resize(size);
    for (int outputs = 1; outputs <= 8; ++outputs) {
      picture.SetOutputs(outputs);
      for (int i = 0; i < 8; ++i) {
        const QToolButton* a = picture.Speaker(i);
        if (a->isHidden())
          continue;
        SCOPED_TRACE(QStringLiteral("%1x%2, %3 outputs, %4").arg(size.width()).arg(size.height()).arg(outputs)
                         .arg(a->text()).toStdString());
        EXPECT_TRUE(picture.rect().contains(a->geometry()));
        for (int j = i + 1; j < 8; ++j) {
          const QToolButton* b = picture.Speaker(j);
          if (!b->isHidden()) {
            EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->text().toStdString();
          }
        }
      }
    }
  }
}

TEST(SpeakerCheckWindow, ShowsEachAnnouncementWhole)
{
  SimWaveOut device;
  QTemporaryDir presets;
  SignalsPanel panel(device, presets.path().toStdString());
  panel.show();
  SpeakerCheckView* check = panel.OpenSpeakerCheck();
  // Front left, front right, then the pair, the longest name.
  for (QPushButton* answer : {check->yes, check->yes, check->a}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return check->Asking() && !check->Playing(); }, 10000));
    QTest::qWait(50);  // the window's new height is laid out
    for (const QLabel* label : {check->announce, check->question}) {
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
      EXPECT_LE(label->geometry().bottom(), check->height());
    }
    answer->click();
  }
}
