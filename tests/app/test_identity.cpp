// The desktop ties the window to its menu entry and icon: the desktop file
// name is the installed entry's, and the window carries the icon in every
// size the entry installs, drawn, with no file or plug-in to find.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include "panel/identity.h"
#include "tests/app/probe.h"

namespace {

// How many pixels of an image are not fully transparent.
int Inked(const QImage& image)
{
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      inked += qAlpha(image.pixel(x, y)) != 0;
  return inked;
}

TEST(Identity, TheWindowCarriesTheMenuEntrysNameAndIcon)
{
  SetApplicationIdentity();
  EXPECT_EQ(QGuiApplication::applicationName(), QStringLiteral("Quorvox"));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.quorvox.Quorvox"));

  // The entry of that name is the one data/ installs, and it names the same icon.
  QFile entry(QStringLiteral(QUORVOX_SOURCE_DIR "/data/") + QGuiApplication::desktopFileName() +
              QStringLiteral(".desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
  const QList<QByteArray> lines = entry.readAll().split('\n');
  EXPECT_TRUE(lines.contains("Icon=" + QGuiApplication::desktopFileName().toUtf8()));

  WindowFixture w;
  TfQuorvox& f = w.Open();
  const QIcon icon = f.windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
    EXPECT_EQ(image.size(), QSize(size, size));
    // Drawn, not an empty square: at least a third of it is inked.
    EXPECT_GE(Inked(image) * 3, size * size);
  }
}

}  // namespace
