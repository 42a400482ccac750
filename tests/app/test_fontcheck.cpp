// The window's font: the face it asks for is the one it gets on a machine
// set up by scripts/setup.sh, and a face that resolves to another is told in
// one line naming both.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

#include "panel/fontcheck.h"
#include "tests/app/probe.h"

namespace {

TEST(FontCheck, TheWindowGetsTheFaceItAsksFor)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  EXPECT_EQ(QFontInfo(f.font()).family().toStdString(), f.font().family().toStdString());
  EXPECT_EQ(FontSubstitution(f), "");
}

TEST(FontCheck, AFaceThatResolvesToAnotherIsToldInOneLine)
{
  QWidget widget;
  widget.setFont(QFont(QStringLiteral("Quorvox No Such Face")));
  const std::string got = QFontInfo(widget.font()).family().toStdString();
  ASSERT_NE(got, "Quorvox No Such Face");
  const std::string line = FontSubstitution(widget);
  EXPECT_NE(line.find("\"Quorvox No Such Face\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"" + got + "\""), std::string::npos) << line;
  EXPECT_NE(line.find("fonts-dejavu-extra"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

}  // namespace
