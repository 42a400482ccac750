// The speakers' picture: at every layout, from its smallest size up, each
// speaker's button stands clear of the others and inside the picture.
#include <gtest/gtest.h>

#include <QToolButton>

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
