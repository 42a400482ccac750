// The window as Qt hands it to screen readers: names, slider values and
// live readings. (The bus itself is read by tests/accessibility.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <map>
#include <set>

#include "controls/label.h"
#include "controls/trackbar.h"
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

TEST(Accessibility, SlidersReadOutWhatTheyDo)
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
  f.tbLowPower->SetPosition(30);
  EXPECT_EQ(value(f.tbLowPower), QStringLiteral("10 dB"));

  // A level slider reads the attenuation that plays, 20 x step / (steps per
  // 20 dB) dB, not its step: the label beside it shows the step.
  const struct {
    int steps_per_20dB, step;
    const char* reads;
    double dB;
  } levels[] = {
      {10, 16, "-32 dB", 32.0}, {30, 1, "-0.7 dB", 20.0 / 30}, {7, 3, "-8.6 dB", 60.0 / 7},
      {1, 26, "-520 dB", 520.0}, {20, 26, "-26 dB", 26.0},     {30, 0, "0 dB", 0.0},
  };
  for (const auto& l : levels) {
    SCOPED_TRACE(l.reads);
    f.tbLowPower->SetPosition(l.steps_per_20dB);
    f.tkbLeftLevel->SetPosition(l.step);
    EXPECT_EQ(f.lblLeftLevel->text(), QStringLiteral("-%1").arg(l.step));
    EXPECT_EQ(value(f.tkbLeftLevel), QString::fromLatin1(l.reads));
    EXPECT_EQ(value(f.tkbRightLevel), QString::fromLatin1(l.reads));  // in phase: moved with it
    EXPECT_NEAR(-20.0 * std::log10(static_cast<double>(w.EngineState().left_amplitude)), l.dB, 1e-9);
  }
  f.chkRight->click();
  EXPECT_EQ(value(f.tkbRightLevel), QStringLiteral("Off"));
  EXPECT_EQ(value(f.tkbLeftLevel), QStringLiteral("0 dB"));

  f.grpSweepSpeed->SetItemIndex(kManual);
  f.tkbLeftFrequency->SetPosition(90);
  EXPECT_EQ(value(f.tkbLeftFrequency), QStringLiteral("955 Hz"));
  EXPECT_EQ(value(f.tkbRightFrequency), QStringLiteral("955 Hz"));  // locked together
}

// A reading is enabled or not as it is drawn, by its own state: the marker
// reading stays enabled while its group is locked for a slow sweep.
TEST(Accessibility, TheMarkerReadingIsEnabledWhileASlowSweepPlays)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  const auto disabled = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state().disabled; };
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.chkOctaveMarker->setChecked(true);
  f.btnStartClick(&f);
  ASSERT_TRUE(w.Probe().Playing());
  ASSERT_FALSE(f.grpOctaveMarkers->isEnabled());
  EXPECT_FALSE(disabled(f.lblLastMarker));
  EXPECT_TRUE(disabled(f.chkOctaveMarker));  // locked for the run, and read so
  f.btnStartClick(&f);

  f.grpSweepSpeed->SetItemIndex(kManual);  // no markers but in a slow sweep
  EXPECT_TRUE(disabled(f.lblLastMarker));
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
