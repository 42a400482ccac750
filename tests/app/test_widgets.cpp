// The control behaviours the handlers rely on: radio group selection and
// click, trackbar clamping, keys and change, edit text change, timers, the
// numeric spin, the gradient, key-down codes, the default button and
// painted-only controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

#include "controls/defaultbutton.h"
#include "controls/gradient.h"
#include "controls/keydown.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/probe.h"

namespace {

// Drives the control classes directly, with synthetic mouse and key events or setter calls, and
// checks both the resulting state and how many notifications were raised. Several tests run a
// table of steps against one widget, so each row starts from the state the row before left, and
// its expected counts are running totals. Tests of the edit and of stacking open the program's
// window through a fixture, while the others build a bare control. The timer and held-button tests
// measure real time with tolerances, and tests that move the focus wait for an active window
// first. This helper supplies a font sized in pixels, so that the layout test can expect exact
// coordinates.
QFont WindowFont()
{
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(11);
  return font;
}

// ---- Radio group ----

struct Clicks {
  int count = 0;
  // Starts at a value that is neither an item nor the -1 of no selection, so a handler that did
  // not run cannot pass for one that read an index.
  int index = -2;  // ItemIndex as the handler saw it
  QString text;
};

// The handler reads the index and the text back from the group, so the selection must already be
// in place when Click is raised.
TEST(RadioGroup, ClickOnlyWhenAnItemBecomesSelected)
{
  TRadioGroup g;
  g.resize(97, 153);
  g.SetItems({"Fast (smooth)", "Slow", "Manual"});
  Clicks c;
  QObject::connect(&g, &TRadioGroup::Click, [&] {
    ++c.count;
    c.index = g.ItemIndex();
    c.text = g.ItemText();
  });
  EXPECT_EQ(g.ItemIndex(), -1);
  EXPECT_EQ(g.ItemText(), QString());

  // The value given to SetItemIndex, the index expected back, and the number of clicks since the
  // start of the test.
  struct Step {
    int set;
    int index;
    int clicks;
  };
  const std::vector<Step> steps = {
      {1, 1, 1},   // a selection from code
      {1, 1, 1},   // the same again: nothing
      {2, 2, 2},
      {-1, -1, 2},  // cleared: no selection, no click
      {-1, -1, 2},
      {7, 2, 3},    // clamped to the last item
      {-5, -1, 3},
      {0, 0, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.set);
    g.SetItemIndex(s.set);
    EXPECT_EQ(g.ItemIndex(), s.index);
    EXPECT_EQ(c.count, s.clicks);
    // With an index of -1 the comparison is false for all three buttons, so a cleared group must
    // leave none checked.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(g.Button(i)->isChecked(), i == s.index);
  }
  // The last click came from the step that selected item 0. The clearing steps before it raised
  // none, so the handler did not get to record -1.
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(c.text, QStringLiteral("Fast (smooth)"));

  // By the mouse: a new item clicks, the selected one does not.
  QTest::mouseClick(g.Button(2), Qt::LeftButton);
  // Four clicks came from the steps in code, and the mouse adds the fifth.
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(c.index, 2);
  EXPECT_EQ(c.text, QStringLiteral("Manual"));
  QTest::mouseClick(g.Button(2), Qt::LeftButton);
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(g.ItemIndex(), 2);
}

// Arrow keys move the selection and the focus together, and the selection raises Click just as one
// made by code does.
TEST(RadioGroup, ArrowKeysSelectAndClick)
{
  TRadioGroup g;
  g.resize(97, 100);
  g.SetItems({"A", "B", "C"});
  g.show();
  g.activateWindow();
  // Key focus needs an active window, so the test stops here if the window does not get it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
  QSignalSpy click(&g, &TRadioGroup::Click);
  g.SetItemIndex(0);
  g.Button(0)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(g.Button(0), Qt::Key_Down);
  EXPECT_EQ(g.ItemIndex(), 1);
  // The spy was connected before SetItemIndex(0), so that selection is the first click and the
  // Down key is the second.
  EXPECT_EQ(click.count(), 2);
  EXPECT_EQ(QApplication::focusWidget(), g.Button(1));
}

// SetItems carries the selection over by index, not by text: item 1 was "B" and becomes "Y". When
// the new list is too short the index is clamped, here from 1 to 0, and even that change raises no
// Click.
TEST(RadioGroup, NewItemsKeepTheSelectionSilently)
{
  TRadioGroup g;
  g.SetItems({"A", "B", "C"});
  g.SetItemIndex(1);
  QSignalSpy click(&g, &TRadioGroup::Click);
  g.SetItems({"X", "Y"});
  EXPECT_EQ(g.ItemIndex(), 1);
  EXPECT_EQ(g.ItemText(), QStringLiteral("Y"));
  EXPECT_TRUE(g.Button(1)->isChecked());
  g.SetItems({"Z"});
  EXPECT_EQ(g.ItemIndex(), 0);
  EXPECT_TRUE(g.Button(0)->isChecked());
  EXPECT_EQ(click.count(), 0);
}

TEST(RadioGroup, ItemsShareTheHeightBelowTheCaption)
{
  // Rows of (height - line - 5) / count below a 13-pixel line, the rest split
  // above and below: 113 high with 4 items gives rows of 23 from 15.
  TRadioGroup g;
  g.setFont(WindowFont());
  // The rectangles below hold only for this line height. If the font is replaced by another on the
  // test machine, the test stops here instead of reporting wrong layouts.
  ASSERT_EQ(g.fontMetrics().height(), 13);
  g.resize(153, 113);
  g.SetItems({"a", "b", "c", "d"});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(g.Button(i)->geometry(), QRect(6, 15 + 23 * i, 145, 23)) << i;
  // 153 - 13 - 5 leaves 135 pixels, which gives 7 rows of 19 with 2 left over. The button width
  // follows the group too: 97 - 8 = 89, as 153 - 8 = 145 above.
  g.resize(97, 153);  // 7 rows of 19 from 15
  g.SetItems({"1", "2", "3", "4", "5", "6", "7"});
  EXPECT_EQ(g.Button(6)->geometry(), QRect(6, 15 + 19 * 6, 89, 19));
}

// ---- Trackbar ----

TEST(TrackBar, SettersClampAndRaiseChangeBeforeReturningOnlyOnARealChange)
{
  // Range and position are set before the handler is connected, so that the record of changes
  // starts empty.
  TTrackBar t(Qt::Vertical);
  t.SetMax(10);
  t.SetMin(0);
  t.SetPosition(10);
  std::vector<int> seen;  // Position as each Change handler read it
  QObject::connect(&t, &TTrackBar::Change, [&] { seen.push_back(t.Position()); });

  struct Step {
    const char* what;
    std::function<void()> act;
    int position;
    std::vector<int> seen;
  };
  // Each list holds all the changes since the start, so a step with the same list as the one
  // before it raised none. "Max pulls it" makes two: the move to 150, then the drop to 100 as the
  // new Max cuts it off.
  const std::vector<Step> steps = {
      {"same position", [&] { t.SetPosition(10); }, 10, {}},
      {"Max widened", [&] { t.SetMax(180); }, 10, {}},
      {"Min raised below it", [&] { t.SetMin(1); }, 10, {}},
      {"to Max", [&] { t.SetPosition(180); }, 180, {180}},
      {"above Max", [&] { t.SetPosition(500); }, 180, {180}},
      {"below Min", [&] { t.SetPosition(-4); }, 1, {180, 1}},
      {"Min pushes it", [&] { t.SetMin(20); }, 20, {180, 1, 20}},
      {"Max pulls it", [&] { t.SetPosition(150); t.SetMax(100); }, 100, {180, 1, 20, 150, 100}},
      {"Min lowered", [&] { t.SetMin(0); }, 100, {180, 1, 20, 150, 100}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(t.Position(), s.position);
    // Compared straight after the setter, with no event loop run in between, so a Change that was
    // merely queued would be missing here.
    EXPECT_EQ(seen, s.seen);
  }
  EXPECT_EQ(t.Min(), 0);
  EXPECT_EQ(t.Max(), 100);
}

TEST(TrackBar, KeysMoveTowardMinOrMax)
{
  struct Key {
    Qt::Key key;
    int position;  // from 12 in 0..26, line 1, page 3
  };
  const std::vector<Key> keys = {
      {Qt::Key_Up, 11},       {Qt::Key_Left, 11}, {Qt::Key_PageUp, 9}, {Qt::Key_Home, 0},
      {Qt::Key_Down, 13},     {Qt::Key_Right, 13}, {Qt::Key_PageDown, 15}, {Qt::Key_End, 26},
  };
  // Both orientations share one table: Up and Left go toward Min, Down and Right toward Max,
  // whichever way the bar lies.
  for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    TTrackBar t(o);
    t.SetMax(26);
    t.SetLineSize(1);
    t.SetPageSize(3);
    QSignalSpy change(&t, &TTrackBar::Change);
    for (const Key& k : keys) {
      const std::unique_ptr<char[]> name(QTest::toString(k.key));  // ours to delete
      SCOPED_TRACE(name.get());
      t.SetPosition(12);
      // Putting the position back to 12 raises a Change of its own, which must be dropped before
      // the key's is counted.
      change.clear();
      QTest::keyClick(&t, k.key);
      EXPECT_EQ(t.Position(), k.position);
      EXPECT_EQ(change.count(), 1);
    }
  }
}

// Qt keeps initStyleOption protected, hence the derived class. Asking the style with the widget's
// own option gives the parts where the widget really has them, whatever style is in use.
struct InspectedTrackBar : TTrackBar {
  using TTrackBar::TTrackBar;
  QRect Part(QStyle::SubControl part)
  {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, part, this);
  }
};

TEST(TrackBar, VerticalHasMinAtTheTop)
{
  InspectedTrackBar t(Qt::Vertical);
  t.resize(33, 161);
  t.SetMax(26);
  t.SetPageSize(3);
  t.SetPosition(0);
  const QRect atMin = t.Part(QStyle::SC_SliderHandle);
  t.SetPosition(26);
  const QRect atMax = t.Part(QStyle::SC_SliderHandle);
  // Widget coordinates grow downward, so the smaller top is the higher handle. The handle at Min
  // must also start within the first 10 pixels.
  EXPECT_LT(atMin.top(), atMax.top());
  EXPECT_LT(atMin.top(), 10);

  // A click on the groove pages toward the click.
  const QRect groove = t.Part(QStyle::SC_SliderGroove);
  t.SetPosition(12);
  // Three pixels inside the end of the groove, well away from the handle near the middle. One page
  // of 3 takes 12 to 9, and the click at the other end brings it back.
  QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(groove.center().x(), groove.top() + 3));
  EXPECT_EQ(t.Position(), 9);
  QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(groove.center().x(), groove.bottom() - 3));
  EXPECT_EQ(t.Position(), 12);
}

// ---- Edit ----

TEST(Edit, TextFromCodeRaisesChangeOnlyWhenItDiffers)
{
  // Uses the edit in the real window, so the rule is checked with the window's own handlers
  // connected as well.
  WindowFixture w;
  TfQuorvox& f = w.Open();
  QSignalSpy change(f.edtF1, &QLineEdit::textChanged);
  f.edtF1->setText(f.edtF1->text());
  EXPECT_EQ(change.count(), 0);
  f.edtF1->setText(QStringLiteral("12345"));
  EXPECT_EQ(change.count(), 1);
  f.edtF1->setText(QStringLiteral("12345"));
  EXPECT_EQ(change.count(), 1);
}

// ---- Timer ----

TEST(Timer, EnablingStartsAFullIntervalAndItFiresEveryIntervalUntilDisabled)
{
  TTimer t;
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000);
  ASSERT_NE(t.findChild<QTimer*>(), nullptr);
  // Qt lets a coarse timer stray by 5 percent, 10 ms in 200, which is more than the 2 ms of
  // earliness allowed below.
  EXPECT_EQ(t.findChild<QTimer*>()->timerType(), Qt::PreciseTimer);

  t.SetInterval(200);
  QElapsedTimer clock;
  std::vector<qint64> fires;
  QObject::connect(&t, &TTimer::Timer, [&] { fires.push_back(clock.elapsed()); });
  // The clock starts before the timer does, so the measured times can only be longer than the
  // interval and not shorter by the order of these calls.
  clock.start();
  t.SetEnabled(true);
  QTest::qWait(120);
  t.SetEnabled(true);  // already on: the running interval goes on
  ASSERT_TRUE(QTest::qWaitFor([&] { return fires.size() >= 4; }, 3000));
  t.SetEnabled(false);
  const size_t fired = fires.size();
  // Longer than two intervals, so a timer still running would add to the count.
  QTest::qWait(450);
  EXPECT_EQ(fires.size(), fired);
  for (size_t k = 0; k < 4; ++k) {
    // Due times are multiples of 200 from the first enable, so a delay that added up from one
    // firing to the next would show. The first may come from 198 up to just under 290 ms.
    const qint64 due = 200 * qint64(k + 1);
    EXPECT_GE(fires[k], due - 2) << k;
    EXPECT_LT(fires[k], due + 90) << k;  // a second enable at 120 ms would make it 320
  }

  // Enabling again starts a fresh full interval.
  fires.clear();
  // The handler reads this same clock, so it must be restarted for the new times to count from the
  // second enable.
  clock.restart();
  t.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fires.empty(); }, 2000));
  EXPECT_GE(fires[0], 198);
  t.SetEnabled(false);
}

// The handler switches the timer off from within its own signal. The wait covers five intervals of
// 50 ms, and still only the first may fire.
TEST(Timer, AHandlerCanDisableItAndIntervalZeroNeverFires)
{
  TTimer t;
  t.SetInterval(50);
  int fires = 0;
  QObject::connect(&t, &TTimer::Timer, [&] {
    ++fires;
    t.SetEnabled(false);
  });
  t.SetEnabled(true);
  QTest::qWait(250);
  EXPECT_EQ(fires, 1);
  EXPECT_FALSE(t.Enabled());

  // A plain QTimer with interval 0 fires on each pass of the event loop. This timer must stay
  // silent instead, while still reporting itself as enabled.
  t.SetInterval(0);
  t.SetEnabled(true);
  QTest::qWait(120);
  EXPECT_EQ(fires, 1);
  EXPECT_TRUE(t.Enabled());
}

// ---- Numeric spin ----

TEST(NumSpin, ShowsTwoOrThreeDecimals)
{
  struct Case {
    long double value;
    const char* text;
  };
  // Values are rounded to three decimals and a last digit of zero is then dropped, so 0.0995
  // becomes 0.100 and shows as 0.10. The tie at 0.0625 rounds away from zero on both sides, and
  // -0.0004 rounds to zero and loses its minus sign.
  const std::vector<Case> cases = {
      {0.0L, "0.00"},        {0.5L, "0.50"},        {0.125L, "0.125"},   {1.2L, "1.20"},
      {0.0625L, "0.063"},    {-0.0625L, "-0.063"},  {-0.01L, "-0.01"},   {-0.0004L, "0.00"},
      {12345.678L, "12345.678"}, {0.0995L, "0.10"}, {100.0L * 0.01f, "1.00"}, {-7.0L, "-7.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumSpin(c.value, QLatin1Char('.')), QLatin1String(c.text)) << double(c.value);
  EXPECT_EQ(FormatNumSpin(1.5L, QLatin1Char(',')), QStringLiteral("1,50"));
}

TEST(NumSpin, ReadsTypedNumbers)
{
  struct Case {
    const char* text;
    QChar point;
    bool ok;
    long double value;
  };
  // A dot is read under either decimal point, a comma only where it is the point. Blanks around
  // the number are dropped but not one after the sign, and an exponent is fine while "inf" is
  // refused.
  const std::vector<Case> cases = {
      {"2.5", '.', true, 2.5L},   {" -0.125 ", '.', true, -0.125L}, {"+3", '.', true, 3.0L},
      {"1e3", '.', true, 1000.0L}, {"1,5", ',', true, 1.5L},        {"1.5", ',', true, 1.5L},
      {"0.01", '.', true, 0.01L},  {"abc", '.', false, 0},          {"", '.', false, 0},
      {"1.2.3", '.', false, 0},   {"1,5", '.', false, 0},           {"inf", '.', false, 0},
      {"++1", '.', false, 0},     {"- 1", '.', false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that no case yields, to show that a failed parse leaves the caller's value as it
    // was.
    long double v = -99.0L;
    EXPECT_EQ(ParseNumSpin(QLatin1String(c.text), c.point, v), c.ok);
    // An exact comparison. Where long double is wider than double, 0.01 matches only if the text
    // is read at full long double precision.
    EXPECT_EQ(v, c.ok ? c.value : -99.0L);
  }
}

TEST(NumSpin, StepsAddTheSinglePrecisionHundredthWithoutDrift)
{
  const long double step = 0.01f;
  // The step is the float nearest to 0.01, slightly below it. The tests compare with multiples of
  // this value, so it is pinned down first.
  ASSERT_EQ(step, 0.00999999977648258209228515625L);
  TAbNumSpin s;
  s.resize(65, 22);
  EXPECT_EQ(s.Value(), 0.0L);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("0.00"));

  QTest::mouseClick(s.UpButton(), Qt::LeftButton);
  EXPECT_EQ(s.Value(), step);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("0.01"));
  // Starts at 1 because one click has been made already, which brings the total to 1001.
  for (int i = 1; i < 1001; ++i)
    QTest::mouseClick(s.UpButton(), Qt::LeftButton);
  // Exact equality is right here: the step has 24 significant bits and 1001 needs 10, so each sum
  // fits in a long double without rounding. The value lies just under 10.01 and shows as 10.01
  // after rounding.
  EXPECT_EQ(s.Value(), 1001 * step);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("10.01"));
  for (int i = 0; i < 2002; ++i)
    QTest::mouseClick(s.DownButton(), Qt::LeftButton);
  // 1001 clicks lead back to zero and another 1001 go on below it.
  EXPECT_EQ(s.Value(), -1001 * step);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("-10.01"));

  // No limits either way.
  s.SetValue(-1.0e6L);
  QTest::mouseClick(s.DownButton(), Qt::LeftButton);
  EXPECT_EQ(s.Value(), -1.0e6L - step);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("-1000000.01"));
}

TEST(NumSpin, TypingSetsTheValueAndArrowsStepFromIt)
{
  TAbNumSpin s;
  // Typing replaces the selected "0.00"; otherwise the new digits would be added to it.
  s.Edit()->selectAll();
  QTest::keyClicks(s.Edit(), QStringLiteral("2.5"));
  EXPECT_EQ(s.Value(), 2.5L);
  QTest::keyClick(s.Edit(), Qt::Key_Up);
  EXPECT_EQ(s.Value(), 2.5L + 0.01f);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("2.51"));
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  // Repeats the additions in the order the control made them, one up and two down, so that the
  // exact comparison holds.
  EXPECT_EQ(s.Value(), 2.5L + 0.01f - 0.01f - 0.01f);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("2.49"));

  // Text that is no number leaves the value; finishing the edit shows it again.
  QTest::keyClicks(s.Edit(), QStringLiteral("x"));
  // The letter lands at the end, so the arrow steps left the cursor there with nothing selected.
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("2.49x"));
  EXPECT_EQ(s.Value(), 2.5L + 0.01f - 0.01f - 0.01f);
  QTest::keyClick(s.Edit(), Qt::Key_Return);
  EXPECT_EQ(s.Edit()->text(), QStringLiteral("2.49"));
}

// Pressing makes the first step at once, a delay of 500 ms follows, and then a step comes each 100
// ms until the release.
TEST(NumSpin, AHeldButtonStepsAtOnceThenAfter500ThenEvery100Ms)
{
  TAbNumSpin s;
  s.resize(65, 22);
  const long double step = 0.01f;
  QTest::mousePress(s.UpButton(), Qt::LeftButton);
  EXPECT_EQ(s.Value(), step);
  QTest::qWait(430);
  EXPECT_EQ(s.Value(), step);
  QTest::qWait(320);  // about 750 ms: repeats at 500, 600 and 700
  QTest::mouseRelease(s.UpButton(), Qt::LeftButton);
  // Dividing by the step turns the value into a count. One step from the press and three repeats
  // make 4, and one either way is allowed for a slow or busy machine.
  const long double steps = s.Value() / step;
  EXPECT_GE(steps, 3.0L);
  EXPECT_LE(steps, 5.0L);
  const long double held = s.Value();
  // Long enough for two more repeats, so a release that failed to stop them would change the
  // value.
  QTest::qWait(250);
  EXPECT_EQ(s.Value(), held);
}

// ---- Gradient ----

TEST(Gradient, SilverOnTheLeftToCreamOnTheRight)
{
  TAbGradient g;
  g.resize(439, 368);
  // Renders the widget into an image without showing a window.
  const QImage img = g.grab().toImage();
  auto near = [](QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  };
  const QColor silver(192, 192, 192);
  const QColor cream(255, 251, 240);
  // Halfway between the two ends in each channel: 223, 221, 216.
  const QColor middle((192 + 255) / 2, (192 + 251) / 2, (192 + 240) / 2);
  EXPECT_TRUE(near(img.pixelColor(0, 100), silver, 2));
  EXPECT_TRUE(near(img.pixelColor(438, 100), cream, 2));
  // Column 219 is the exact centre of 439 columns, numbered 0 to 438.
  EXPECT_TRUE(near(img.pixelColor(219, 100), middle, 3));
  for (int x : {0, 100, 300, 438})
    EXPECT_EQ(img.pixel(x, 0), img.pixel(x, 367)) << x;  // bands run top to bottom
}

// ---- Key down ----

TEST(KeyDown, VirtualKeyCodes)
{
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t code;
  };
  // The codes are the Windows virtual-key codes. Letters give the capital's code with or without
  // Shift, the 5 on the keypad differs from the one in the main row, both Enter keys give 13, and
  // an unknown key gives 0.
  const std::vector<Case> cases = {
      {Qt::Key_PageUp, {}, 33},  {Qt::Key_PageDown, {}, 34},   {Qt::Key_A, {}, 'A'},
      {Qt::Key_Z, Qt::ShiftModifier, 'Z'}, {Qt::Key_5, {}, '5'}, {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_F1, {}, 0x70},    {Qt::Key_F12, {}, 0x7B},      {Qt::Key_Return, {}, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13}, {Qt::Key_Escape, {}, 27}, {Qt::Key_Space, {}, 32},
      {Qt::Key_End, {}, 35},     {Qt::Key_Home, {}, 36},       {Qt::Key_Left, {}, 37},
      {Qt::Key_Up, {}, 38},      {Qt::Key_Right, {}, 39},      {Qt::Key_Down, {}, 40},
      {Qt::Key_Insert, {}, 45},  {Qt::Key_Delete, {}, 46},     {Qt::Key_Shift, {}, 16},
      {Qt::Key_Tab, {}, 9},      {Qt::Key_Backspace, {}, 8},   {Qt::Key_unknown, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code) << c.key;
}

TEST(KeyDown, HandlerSeesTheKeyFirstAndTheWidgetStillGetsIt)
{
  QLineEdit edit;
  std::vector<std::pair<std::uint16_t, Qt::KeyboardModifiers>> seen;
  // The key is passed by reference: a handler that sets it to 0 keeps the key from the widget, and
  // one that leaves it alone lets it through.
  new KeyDownHook(&edit, [&](std::uint16_t& key, Qt::KeyboardModifiers shift) {
    seen.emplace_back(key, shift);
    if (key == 'B')
      key = 0;  // swallowed
  });
  QTest::keyClick(&edit, Qt::Key_A);
  QTest::keyClick(&edit, Qt::Key_PageUp, Qt::ShiftModifier);
  QTest::keyClick(&edit, Qt::Key_B);
  QTest::keyClick(&edit, Qt::Key_C);
  // Four clicks give five entries, because the simulated Shift+PageUp presses Shift first, with
  // its own code 16. The swallowed B is listed too, since the handler saw it before dropping it;
  // only the text of the edit lacks it.
  const std::vector<std::pair<std::uint16_t, Qt::KeyboardModifiers>> expected = {
      {'A', Qt::NoModifier}, {16, Qt::ShiftModifier}, {33, Qt::ShiftModifier}, {'B', Qt::NoModifier},
      {'C', Qt::NoModifier}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(edit.text(), QStringLiteral("ac"));
}

// ---- Default button ----

TEST(DefaultButton, EnterThatNoControlTakesPressesIt)
{
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* bar = new TTrackBar(Qt::Vertical, &window);
  auto* check = new QCheckBox(QStringLiteral("c"), &window);
  auto* start = new QPushButton(QStringLiteral("&Start"), &window);
  auto* exit = new QPushButton(QStringLiteral("E&xit"), &window);
  // Qt turns this on by itself only for buttons in a dialog. In a plain window it has to be set
  // for the focused button to take Enter.
  exit->setAutoDefault(true);
  SetDefaultButton(&window, start);
  int top = 0;
  for (QWidget* c : std::vector<QWidget*>{edit, bar, check, start, exit}) {
    c->setGeometry(0, top, 60, 25);
    top += 30;
  }
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy started(start, &QPushButton::clicked);
  QSignalSpy exited(exit, &QPushButton::clicked);

  // Start is in the list as well: Enter on the focused default button must press it once, not once
  // for the button and again for the window.
  for (QWidget* focus : std::vector<QWidget*>{edit, bar, check, start}) {
    focus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focus, Qt::Key_Return);
  }
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  // Four Returns, one for each focused control, and one Enter from the keypad.
  EXPECT_EQ(started.count(), 5);

  start->setEnabled(false);
  QTest::keyClick(edit, Qt::Key_Return);
  // A disabled default button lets Enter pass without a click.
  EXPECT_EQ(started.count(), 5);
  start->setEnabled(true);

  // The focused Exit button takes Enter itself, and the frame with it.
  exit->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(start->isDefault());
  QTest::keyClick(exit, Qt::Key_Return);
  EXPECT_EQ(exited.count(), 1);
  EXPECT_EQ(started.count(), 5);
  // Once the focus leaves the push buttons, Start shows its frame again.
  for (QWidget* focus : std::vector<QWidget*>{start, bar, exit, edit}) {
    focus->setFocus(Qt::TabFocusReason);
    // Exit comes between the others, so the frame is seen to leave Start and to come back when the
    // edit takes the focus.
    EXPECT_EQ(start->isDefault(), focus != exit);
  }

  // "&" makes Alt+S an accelerator; it clicks a moment later.
  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(started.wait(1000));
  EXPECT_EQ(started.count(), 6);
}

// ---- Painted-only controls ----

TEST(Stacking, LabelsAddedLaterStayBeneathTheTrackbarsAndLetClicksThrough)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  // As the dB scale is added: full width of the group, across both trackbars.
  auto* before = new QLabel(QStringLiteral("-5"), f.GroupBox1);
  before->setGeometry(0, 49, 97, 13);
  // One label is added before the window is shown and one after, as both must end up beneath the
  // trackbars.
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  auto* after = new QLabel(QStringLiteral("-10"), f.GroupBox1);
  after->setGeometry(0, 75, 97, 13);
  after->show();

  // Qt paints children in list order, so a lower index means further beneath. This is a reference
  // to the live list, not a copy.
  const QObjectList& order = f.GroupBox1->children();
  for (QLabel* scale : {before, after}) {
    SCOPED_TRACE(scale->text().toStdString());
    EXPECT_LT(order.indexOf(scale), order.indexOf(f.tkbLeftLevel));
    EXPECT_LT(order.indexOf(scale), order.indexOf(f.tkbRightLevel));
    EXPECT_TRUE(scale->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Offsets of 24 and 77 pixels fall within the 97 pixel width of the label, one over each
    // trackbar.
    const QPoint onLeftBar = scale->geometry().topLeft() + QPoint(24, 6);
    const QPoint onRightBar = scale->geometry().topLeft() + QPoint(77, 6);
    // childAt passes over widgets that are transparent to the mouse, so this shows where clicks go
    // but not what is painted on top; the index checks above cover that.
    EXPECT_EQ(f.GroupBox1->childAt(onLeftBar), f.tkbLeftLevel);
    EXPECT_EQ(f.GroupBox1->childAt(onRightBar), f.tkbRightLevel);
  }
  // The gradient stays beneath everything on the panel.
  EXPECT_EQ(f.pnlMain->children().indexOf(f.gradient), 0);
}

}  // namespace
