// The window as Qt hands it to screen readers: names, slider values and
// live readings. (The bus itself is read by tests/accessibility.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <map>
#include <set>

#include "platform/label.h"
#include "platform/trackbar.h"
#include "tests/app/playback_support.h"

namespace {

void Walk(QAccessibleInterface* node, std::map<QAccessible::Role, std::multiset<QString>>& named, int& unnamed)
{
  const QAccessible::State state = node->state();
  const QAccessible::Role role = node->role();
  if (state.focusable || role == QAccessible::Slider || role == QAccessible::Button) {
    const QString name = node->text(QAccessible::Name).trimmed();
    if (name.isEmpty())
      ++unnamed;
    else
      named[role].insert(name);
  }
  for (int i = 0; i < node->childCount(); ++i)
    if (QAccessibleInterface* child = node->child(i))
      Walk(child, named, unnamed);
}

TEST(Accessibility, EveryControlHasANameOfItsOwn)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  std::map<QAccessible::Role, std::multiset<QString>> named;
  int unnamed = 0;
  Walk(QAccessible::queryAccessibleInterface(&f), named, unnamed);
  EXPECT_EQ(unnamed, 0);
  for (const auto& [role, names] : named)
    for (const QString& name : names)
      EXPECT_EQ(names.count(name), 1u) << "role " << role << ": " << name.toStdString();

  const std::map<QAccessible::Role, std::vector<const char*>> expected = {
      {QAccessible::Slider, {"Left level", "Right level", "Left frequency", "Right frequency", "Left attenuation step"}},
      {QAccessible::EditableText, {"F1 (Hz)", "F2 (Hz)", "Chirp rate (Hz per second)"}},
      {QAccessible::Button, {"Start", "Exit", "Chirp rate up", "Chirp rate down"}},
      {QAccessible::RadioButton, {"Slow", "Pink noise", "180° phase"}},
      {QAccessible::CheckBox, {"Enabled", "Lock L + R frequencies"}},
  };
  for (const auto& [role, names] : expected)
    for (const char* name : names)
      EXPECT_EQ(named[role].count(QString::fromUtf8(name)), 1u) << "role " << role << ": " << name;
}

TEST(Accessibility, SlidersReadOutTheTextBesideThem)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  const auto value = [](TTrackBar* bar) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(a->text(QAccessible::Description), a->text(QAccessible::Value));
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), bar->value());
    return a->text(QAccessible::Value);
  };
  EXPECT_EQ(value(f.tkbLeftLevel), QStringLiteral("-12 dB"));
  f.tkbRightLevel->SetPosition(26);
  EXPECT_EQ(value(f.tkbRightLevel), QStringLiteral("-26 dB"));
  f.chkRight->click();
  EXPECT_EQ(value(f.tkbRightLevel), QStringLiteral("Off"));
  f.tbLowPower->SetPosition(30);
  EXPECT_EQ(value(f.tbLowPower), QStringLiteral("10 dB"));
  f.grpSweepSpeed->SetItemIndex(kManual);
  f.tkbLeftFrequency->SetPosition(90);
  EXPECT_EQ(value(f.tkbLeftFrequency), QStringLiteral("955 Hz"));
  EXPECT_EQ(value(f.tkbRightFrequency), QStringLiteral("955 Hz"));  // locked together
}

TEST(Accessibility, ReadingsSpeakTheirTextOnOneLine)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  const auto spoken = [](QLabel* label) {
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
  };
  f.lblLastMarker->setText(QStringLiteral("Last at:\r364 Hz"));
  EXPECT_EQ(spoken(f.lblLastMarker), QStringLiteral("Last at: 364 Hz"));
  f.lblFnow->setText(QStringLiteral("364 Hz"));
  EXPECT_EQ(spoken(f.lblFnow), QStringLiteral("Frequency now: 364 Hz"));
  f.lblFnow->setText(QString());
  EXPECT_EQ(spoken(f.lblFnow), QStringLiteral("Frequency now"));
  EXPECT_EQ(spoken(f.lblLeftLevel), QStringLiteral("Left level: -12"));
  // The label paced by its own timer keeps Qt's per-change notice quiet.
  EXPECT_FALSE(f.lblFnow->accessibleName().isEmpty());
  EXPECT_TRUE(f.lblLastMarker->accessibleName().isEmpty());
}

TEST(Accessibility, TheFocusShowsOnEveryControlThatTakesIt)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kManual);  // enables the manual trackbars
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  // As after the first Tab: styles mark the focus once the keyboard moves it.
  f.setAttribute(Qt::WA_KeyboardFocusChange);
  int checked = 0;
  for (QWidget* control : f.findChildren<QWidget*>()) {
    if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisible() || !control->isEnabled())
      continue;
    SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
    (control == f.btnExit ? f.btnStart : f.btnExit)->setFocus(Qt::TabFocusReason);
    const QImage unfocused = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    const QImage focused = control->grab().toImage();
    EXPECT_NE(focused, unfocused);
    ++checked;
  }
  EXPECT_GE(checked, 15);  // every tab stop but the radio items not chosen
}

}  // namespace
