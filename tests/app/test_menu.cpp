// The menu bar above the classic panel: the panel's pixels and tab order as
// without it, and what Help says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include "controls/radiogroup.h"
#include "panel/menu.h"
#include "panel/signals/signals_panel.h"
#include "tests/app/probe.h"

namespace {

QImage Shown(TfQuorvox& f)
{
  f.show();
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
  return f.grab().toImage();
}

// The names of the controls Tab reaches from the first one, `stops` in all.
QStringList TabChain(TfQuorvox& f, int stops)
{
  // Key focus belongs to the active window, so without this QApplication::focusWidget() could be
  // null below.
  f.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
  f.gbFrequencyRange->Button(0)->setFocus(Qt::TabFocusReason);
  QStringList names;
  for (int i = 0; i < stops; ++i) {
    QWidget* w = QApplication::focusWidget();
    // The focus may sit on an unnamed inner widget of a control; the nearest named ancestor stands
    // for it, and "?" when there is none.
    while (w && w->objectName().isEmpty())
      w = w->parentWidget();
    names << (w ? w->objectName() : QStringLiteral("?"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return names;
}

}  // namespace

TEST(MenuBar, LeavesTheClassicPanelAsItWasPixelForPixelAndTabForTab)
{
  WindowFixture plain;
  TfQuorvox& before = plain.Open();
  const QImage reference = Shown(before);
  const QStringList reference_tabs = TabChain(before, 21);
  // The grabbed image is measured in device pixels, so the logical size is scaled: at a ratio of 2
  // it is 886 by 776.
  ASSERT_EQ(reference.size(), QSize(443, 388) * reference.devicePixelRatio());
  // The first window is gone before the second opens, so the two never compete for activation and
  // focus; only the image and the list of names are kept.
  plain.window.reset();

  WindowFixture with;
  TfQuorvox& after = with.Open();
  QMenuBar* bar = AddMenuBar(after, with.device, std::string());
  const QImage image = Shown(after);
  const int h = bar->height();
  EXPECT_GT(h, 0);
  EXPECT_EQ(after.size(), QSize(443, 388 + h));
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 443, h));
  const qreal dpr = image.devicePixelRatio();
  // The panel should begin right under the bar, again in device pixels: with a bar 22 high and a
  // ratio of 1, rows 22 to 409 are compared with the reference's rows 0 to 387.
  const QImage below = image.copy(QRect(QPoint(0, static_cast<int>(h * dpr)), reference.size()));
  EXPECT_TRUE(below == reference) << "the classic panel's pixels moved or changed under the menu bar";
  // The comparison can tell: the bar's own rows differ from the panel's top.
  EXPECT_FALSE(image.copy(QRect(QPoint(0, 0), reference.size())) == reference);
  // Both chains start from the same radio button and take 21 stops, so a bar that took part in
  // tabbing would shift the names after it.
  EXPECT_EQ(TabChain(after, 21), reference_tabs);
  EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
}

TEST(MenuBar, HasItsMenusAndOpensTheSignalsPanel)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  QMenuBar* bar = AddMenuBar(f, w.device, std::string());
  QStringList menus;
  for (QAction* a : bar->actions())
    menus << a->text();
  EXPECT_EQ(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("Si&gnals"), QStringLiteral("&Help")}));
  QStringList items;
  // Each entry of the bar must own a menu, as a->menu() is used unchecked. The items of all menus
  // go into one list, so their order across menus is tested as well.
  for (QAction* a : bar->actions())
    for (QAction* item : a->menu()->actions())
      if (!item->isSeparator())
        items << item->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("&Save sound as..."), QStringLiteral("&Quit"),
                                QStringLiteral("&Signals panel..."), QStringLiteral("&Manual"),
                                QStringLiteral("&Keyboard shortcuts"), QStringLiteral("&About Quorvox")}));
  // Its classic mnemonics stay the panel's.
  for (const QString& menu : menus)
    for (const QString& classic : {QStringLiteral("&S"), QStringLiteral("&x"), QStringLiteral("&X")})
      EXPECT_FALSE(menu.contains(classic)) << menu.toStdString();

  f.show();
  SignalsPanel* panel = OpenSignalsPanel(f);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  // Comparing pointers shows that the second call returned the existing panel and did not build
  // another.
  EXPECT_EQ(OpenSignalsPanel(f), panel);  // one panel, shown again
  // Closing the main window has to take the panel off the screen with it.
  f.close();
  EXPECT_FALSE(panel->isVisible());
}

TEST(MenuBar, AboutGivesTheVersionAndTheLicence)
{
  const QString about = AboutText();
  // The version is joined to the name when the test is compiled, so the text must hold both with
  // one space between them; what surrounds them is free to change.
  EXPECT_TRUE(about.contains(QStringLiteral("Quorvox " QUORVOX_VERSION)));
  EXPECT_TRUE(about.contains(QStringLiteral("MIT License")));
  EXPECT_TRUE(about.contains(QStringLiteral("Permission is hereby granted, free of charge")));
  EXPECT_TRUE(ShortcutsText().contains(QStringLiteral("Alt+S")));
}
