// The window as created: the control tree against the designed table, the
// settings the handlers rely on, tab order, the default button, and that every
// text can be read where it stands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChildEvent>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <cmath>
#include <map>
#include <vector>

#include "controls/gradient.h"
#include "controls/keydown.h"
#include "controls/label.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/probe.h"

namespace {

// Every control's field, by name.
std::map<QString, QObject*> Fields(TfQuorvox& f)
{
  // Each key must also be the control's object name, because the tree test looks it up with
  // findChild and expects the same pointer. The map drops a repeated key, so a name entered twice
  // shows up as a count below 43.
  return {
      {"pnlMain", f.pnlMain}, {"gbFrequencyRange", f.gbFrequencyRange}, {"grpSweepMode", f.grpSweepMode},
      {"grpSweepSpeed", f.grpSweepSpeed}, {"edtF1", f.edtF1}, {"Label1", f.Label1}, {"edtF2", f.edtF2},
      {"Label2", f.Label2}, {"lblFnow", f.lblFnow}, {"grpOctaveMarkers", f.grpOctaveMarkers},
      {"chkOctaveMarker", f.chkOctaveMarker}, {"lblLastMarker", f.lblLastMarker}, {"GroupBox1", f.GroupBox1},
      {"tkbLeftLevel", f.tkbLeftLevel}, {"tkbRightLevel", f.tkbRightLevel}, {"lblLeftLevel", f.lblLeftLevel},
      {"lblRightLevel", f.lblRightLevel}, {"Label3", f.Label3}, {"grpChannels", f.grpChannels},
      {"chkLeft", f.chkLeft}, {"chkRight", f.chkRight}, {"grpSetFrequency", f.grpSetFrequency},
      {"tkbLeftFrequency", f.tkbLeftFrequency}, {"tkbRightFrequency", f.tkbRightFrequency},
      {"cbLockFreq", f.cbLockFreq}, {"lblFMaxR", f.lblFMaxR}, {"lblFMinR", f.lblFMinR}, {"lblFMaxL", f.lblFMaxL},
      {"lblFMinL", f.lblFMinL}, {"lblFLeft", f.lblFLeft}, {"lblFRight", f.lblFRight}, {"Timer", f.Timer},
      {"gradient", f.gradient}, {"btnStart", f.btnStart}, {"btnExit", f.btnExit}, {"tbLowPower", f.tbLowPower},
      {"lblLeftAttn", f.lblLeftAttn}, {"gbChirpControl", f.gbChirpControl}, {"nsChirp", f.nsChirp},
      {"cbChirp", f.cbChirp}, {"lblHzPerSec", f.lblHzPerSec}, {"lblChirpCum", f.lblChirpCum},
      {"timerChirp", f.timerChirp},
  };
}

// Tries each kind of widget that has a text of its own. A TRadioGroup is found as a QGroupBox and
// a TLabel as a QLabel, so the derived controls need no branch here.
QString Caption(const QWidget* w)
{
  if (auto* g = qobject_cast<const QGroupBox*>(w))
    return g->title();
  if (auto* l = qobject_cast<const QLabel*>(w))
    return l->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w))
    return e->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w))
    return b->text();
  // Trackbars, the gradient, the main panel and the spin edit end here. The null string compares
  // equal to an empty one, so it matches the "" those rows have in kTree.
  return {};
}

// The window as its controls were made, before the creation handler selects
// items, moves trackbars and writes texts. Taken when the last thing made
// joins: the key-down hook of the Start button.
class DesignedWindow : public QObject {
public:
  // The filter goes on the application because the controls to be watched do not exist until the
  // fixture opens the window. An application-wide filter sees their events from the first one on.
  TfQuorvox& Open()
  {
    qApp->installEventFilter(this);
    TfQuorvox& f = fixture_.Open();
    // Taken off once the window is open. Otherwise another plain object joining the Start button
    // later would trigger Take() again and overwrite the designed state with the current one.
    qApp->removeEventFilter(this);
    // This does not stop the test: if the trigger never fired, the lookups below throw from at()
    // instead of comparing against made-up defaults.
    EXPECT_FALSE(captions_.empty()) << "no snapshot taken";
    return f;
  }
  // at() throws for a name that was not recorded, so a misspelt name cannot pass as an empty
  // caption. Likewise ItemIndex() knows radio groups only and Position() trackbars only.
  QString Caption(const QString& name) const { return captions_.at(name); }
  int ItemIndex(const QString& name) const { return indices_.at(name); }
  int Position(const QString& name) const { return positions_.at(name); }
  bool TimerEnabled(const QString& name) const { return timers_.at(name); }

protected:
  // Returns false whatever happens, so the event still reaches its receiver and the window is
  // built just as it would be without the filter.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // ChildAdded is delivered while the child is being attached, so the snapshot is complete
    // before the next statement of the window's construction runs. The child may be only half
    // constructed at that point, so nothing but isWidgetType() is asked of it. The button must
    // already have its name and its place in the window, or the trigger is missed.
    if (event->type() == QEvent::ChildAdded && watched->objectName() == QLatin1String("btnStart") &&
        !static_cast<QChildEvent*>(event)->child()->isWidgetType())
      Take(*static_cast<QWidget*>(watched)->window());
    return false;
  }

private:
  void Take(QWidget& window);

  WindowFixture fixture_;
  std::map<QString, QString> captions_;
  std::map<QString, int> indices_;
  std::map<QString, int> positions_;
  std::map<QString, bool> timers_;
};

// Reads the state from the widgets themselves, found by walking the whole tree from the window
// down. It cannot use the fixture's reference, since Open() has not returned yet when this runs.
void DesignedWindow::Take(QWidget& window)
{
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // The maps are keyed by object name, so unnamed widgets would all share one entry and could
    // not be looked up.
    if (w->objectName().isEmpty())
      continue;
    // The leading colons are needed: inside the class, the member Caption(name) hides the free
    // function of the same name.
    captions_[w->objectName()] = ::Caption(w);
    if (auto* g = qobject_cast<TRadioGroup*>(w))
      indices_[w->objectName()] = g->ItemIndex();
    if (auto* t = qobject_cast<TTrackBar*>(w))
      positions_[w->objectName()] = t->Position();
  }
  // Timers are not widgets, so the loop above does not reach them. A timer created after the Start
  // button's hook would be absent from the map, and TimerEnabled() would throw for it.
  for (TTimer* t : window.findChildren<TTimer*>())
    timers_[t->objectName()] = t->Enabled();
}

// How a control's box relates to the designed one: exactly, or (a label that
// sizes itself to its text) the same top and the same left or right edge.
enum class Box { Exact, KeepsLeft, KeepsRight };

// One row of the design. kind is compared with the exact class name, so a derived class does not
// match its base. rect is in the parent's coordinates, and a row that gives no box must match it
// exactly.
struct Designed {
  const char* name;
  const char* kind;
  const char* parent;
  QRect rect;
  const char* caption;
  Box box = Box::Exact;
};

// lblFnow is placed where it can be read, lblLeftAttn a pixel lower, and
// lblLastMarker, lblFMaxR and lblFMinR clear of their group's frame;
// everything else as designed.
const std::vector<Designed> kTree = {
    {"pnlMain", "QFrame", "fQuorvox", {0, 0, 441, 385}, ""},
    {"Label1", "TLabel", "pnlMain", {240, 252, 25, 13}, "to"},
    {"Label2", "TLabel", "pnlMain", {312, 252, 16, 13}, " Hz", Box::KeepsLeft},
    {"lblFnow", "TLabel", "pnlMain", {192, 234, 41, 13}, "fNow Hz", Box::KeepsLeft},
    {"gradient", "TAbGradient", "pnlMain", {1, 9, 439, 368}, ""},
    {"lblLeftAttn", "TLabel", "pnlMain", {290, 232, 40, 13}, "Left Attn", Box::KeepsLeft},
    {"gbFrequencyRange", "TRadioGroup", "pnlMain", {16, 9, 153, 113}, " Frequency Range "},
    {"grpSweepMode", "TRadioGroup", "pnlMain", {192, 8, 129, 57}, " Sweep Mode "},
    {"grpSweepSpeed", "TRadioGroup", "pnlMain", {192, 80, 97, 153}, " Sweep Speed "},
    {"edtF1", "QLineEdit", "pnlMain", {192, 248, 49, 21}, "F1"},
    {"edtF2", "QLineEdit", "pnlMain", {264, 248, 49, 21}, "F2"},
    {"grpOctaveMarkers", "QGroupBox", "pnlMain", {192, 272, 129, 49}, " Half-octave Marker "},
    {"GroupBox1", "QGroupBox", "pnlMain", {335, 8, 97, 225}, " Output Level "},
    {"grpChannels", "TRadioGroup", "pnlMain", {336, 248, 97, 73}, " Channels "},
    {"grpSetFrequency", "QGroupBox", "pnlMain", {16, 128, 153, 201}, " Manual Frequency "},
    {"btnStart", "QPushButton", "pnlMain", {16, 344, 65, 25}, "&Start"},
    {"btnExit", "QPushButton", "pnlMain", {96, 344, 65, 25}, "E&xit"},
    {"tbLowPower", "TTrackBar", "pnlMain", {298, 71, 33, 154}, ""},
    {"gbChirpControl", "QGroupBox", "pnlMain", {184, 328, 249, 41}, "Chirp Control"},
    {"lblLastMarker", "TLabel", "grpOctaveMarkers", {76, 20, 35, 13}, "Last at:", Box::KeepsLeft},
    {"chkOctaveMarker", "QCheckBox", "grpOctaveMarkers", {8, 16, 65, 25}, "Enabled"},
    {"Label3", "TLabel", "GroupBox1", {2, 168, 93, 25}, " dB "},
    {"lblLeftLevel", "TLabel", "GroupBox1", {18, 176, 15, 13}, "-20", Box::KeepsRight},
    {"lblRightLevel", "TLabel", "GroupBox1", {64, 176, 15, 13}, "-20", Box::KeepsLeft},
    {"tkbLeftLevel", "TTrackBar", "GroupBox1", {8, 16, 33, 161}, ""},
    {"tkbRightLevel", "TTrackBar", "GroupBox1", {61, 16, 33, 161}, ""},
    {"chkLeft", "QCheckBox", "GroupBox1", {8, 200, 25, 17}, "L"},
    {"chkRight", "QCheckBox", "GroupBox1", {64, 200, 25, 17}, "R"},
    {"lblFMaxR", "TLabel", "grpSetFrequency", {116, 24, 30, 13}, "00000", Box::KeepsLeft},
    {"lblFMinR", "TLabel", "grpSetFrequency", {116, 140, 30, 13}, "00000", Box::KeepsLeft},
    {"lblFMaxL", "TLabel", "grpSetFrequency", {14, 24, 30, 13}, "00000", Box::KeepsRight},
    {"lblFMinL", "TLabel", "grpSetFrequency", {13, 140, 30, 13}, "00000", Box::KeepsRight},
    {"lblFLeft", "TLabel", "grpSetFrequency", {55, 160, 13, 13}, "Hz", Box::KeepsRight},
    {"lblFRight", "TLabel", "grpSetFrequency", {96, 160, 13, 13}, "Hz", Box::KeepsLeft},
    {"tkbLeftFrequency", "TTrackBar", "grpSetFrequency", {48, 16, 25, 145}, ""},
    {"tkbRightFrequency", "TTrackBar", "grpSetFrequency", {88, 16, 25, 145}, ""},
    {"cbLockFreq", "QCheckBox", "grpSetFrequency", {8, 180, 137, 17}, "Lock L + R frequencies"},
    {"lblHzPerSec", "TLabel", "gbChirpControl", {128, 16, 37, 13}, "Hz/Sec", Box::KeepsLeft},
    {"lblChirpCum", "TLabel", "gbChirpControl", {176, 16, 24, 13}, "Cum:", Box::KeepsLeft},
    {"nsChirp", "TAbNumSpin", "gbChirpControl", {56, 11, 65, 22}, ""},
    {"cbChirp", "QCheckBox", "gbChirpControl", {8, 14, 41, 17}, "On"},
};

// Two passes: first every field must point to the object that carries its name, then every row of
// kTree is held against that object. Captions come from the snapshot, but geometry is read from
// the finished window, after the creation handler has written its texts.
TEST(Layout, ControlTreeMatchesTheDesign)
{
  DesignedWindow w;
  TfQuorvox& f = w.Open();
  const auto fields = Fields(f);
  ASSERT_EQ(fields.size(), 43u);
  for (const auto& [name, field] : fields) {
    ASSERT_NE(field, nullptr) << name.toStdString();
    // findChild searches the whole tree and returns the first object of that name, so this also
    // fails when another object with the same name is found before the field's own.
    EXPECT_EQ(f.findChild<QObject*>(name), field) << name.toStdString();
  }

  EXPECT_EQ(kTree.size(), 41u);  // all but the two timers
  for (const Designed& d : kTree) {
    SCOPED_TRACE(d.name);
    // A row naming an unknown control throws here, and one naming a timer gives null, since a
    // timer is no widget.
    auto* c = qobject_cast<QWidget*>(fields.at(QLatin1String(d.name)));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->metaObject()->className(), d.kind);
    EXPECT_EQ(c->parentWidget()->objectName(), QLatin1String(d.parent));
    // The finished window may already show something else, so the live text would not do: lblFnow,
    // for instance, is designed as "fNow Hz" and rewritten while the program runs.
    EXPECT_EQ(w.Caption(QLatin1String(d.name)), QString::fromUtf8(d.caption));
    const QRect g = c->geometry();
    switch (d.box) {
    case Box::Exact:
      EXPECT_EQ(g, d.rect);
      break;
    case Box::KeepsLeft:
      // Only the corner is compared, because the label grows to the right and downwards with its
      // text and font.
      EXPECT_EQ(g.topLeft(), d.rect.topLeft());
      break;
    case Box::KeepsRight:
      EXPECT_EQ(g.top(), d.rect.top());
      // The text, not the widget, has to end at the designed edge, so the right margin is taken
      // off. lblLeftLevel is designed at left 18 and width 15, so its right is 32; with a margin
      // of 2 the widget itself would end at 34.
      EXPECT_EQ(g.right() - c->contentsMargins().right(), d.rect.right());
      break;
    }
    // A self-sizing label may be larger than designed but not smaller, and its alignment must fit
    // the edge it keeps, or the text would drift away from that edge as the label grows.
    if (d.box != Box::Exact) {
      EXPECT_GE(g.width(), d.rect.width());
      EXPECT_GE(g.height(), d.rect.height());
      auto* label = qobject_cast<TLabel*>(c);
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(label->AutoSize());
      EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
                d.box == Box::KeepsRight ? Qt::AlignRight : Qt::AlignLeft);
    }
  }
  // These two keep their designed box, so centring is what places their text. If they sized
  // themselves, the box would shrink round the text and the centring would have no effect.
  for (const char* fixed : {"Label1", "Label3"}) {
    auto* label = qobject_cast<TLabel*>(fields.at(QLatin1String(fixed)));
    EXPECT_FALSE(label->AutoSize()) << fixed;
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << fixed;
  }
  // The window being their parent is also what lets the snapshot find the timers and what deletes
  // them with the window.
  EXPECT_EQ(f.Timer->parent(), &f);
  EXPECT_EQ(f.timerChirp->parent(), &f);
}

TEST(Layout, Window)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("  Quorvox V 1.0"));
  EXPECT_EQ(f.size(), QSize(443, 388));
  // Minimum and maximum both equal the size, so the user cannot resize the window and the fixed
  // positions in kTree hold.
  EXPECT_EQ(f.minimumSize(), QSize(443, 388));
  EXPECT_EQ(f.maximumSize(), QSize(443, 388));
  EXPECT_TRUE(f.font().family().startsWith(QStringLiteral("DejaVu Sans")));
  EXPECT_EQ(f.font().pixelSize(), 11);
  // font() tells what was asked for, QFontInfo what the system really supplied. With a substitute
  // font, the text widths measured elsewhere in these tests would be those of other glyphs.
  EXPECT_EQ(QFontInfo(f.font()).pixelSize(), 11);
  EXPECT_TRUE(QFontInfo(f.font()).family().startsWith(QStringLiteral("DejaVu Sans")));

  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QRect screen = f.screen()->geometry();
  const QRect frame = f.frameGeometry();
  // One pixel of tolerance is for rounding: a frame 443 wide on a screen 800 wide leaves 357
  // pixels, which split into 178 and 179, so the centres can differ by one.
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);

  // Shown again after the user moved it: it stays where it was put.
  f.hide();
  // Moved while hidden, and to a corner far from the centre, so that centring again on the second
  // show would be noticed.
  f.move(5, 7);
  f.show();
  EXPECT_EQ(f.pos(), QPoint(5, 7));
}

TEST(Layout, ItemsSelectionsAndStates)
{
  // The snapshot is needed for selected items, trackbar positions and timer states, which the
  // creation handler may change. Items, ranges, ticks and check boxes are read from the finished
  // window.
  DesignedWindow w;
  TfQuorvox& f = w.Open();
  struct Group {
    TRadioGroup* group;
    QStringList items;
    int index;
  };
  const std::vector<Group> groups = {
      {f.gbFrequencyRange,
       {"Wide  (20Hz .. 20KHz)", "HF  (1KHz .. 15KHz)", "Speech  (300Hz .. 3KHz)", "LF  (50Hz .. 1KHz)"},
       -1},
      {f.grpSweepMode, {"Linear", "Log"}, -1},
      {f.grpSweepSpeed,
       {"Fast (smooth)", "Fast (stepped)", "Slow", "Manual", "White noise", "Pink noise", "No sweep"},
       -1},
      {f.grpChannels, {"In phase", QString::fromUtf8("180° phase"), "Independent"}, 0},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.group->objectName().toStdString());
    EXPECT_EQ(g.group->Items(), g.items);
    // An index of -1 means that no item is selected yet.
    EXPECT_EQ(w.ItemIndex(g.group->objectName()), g.index);
  }
  // The position of an item in grpChannels stands for a value of this enum: choosing item 1, "180°
  // phase", gives phase_reverse. Reordering either one alone would pair captions with the wrong
  // relation.
  EXPECT_EQ(static_cast<int>(out_levels::phase_normal), 0);
  EXPECT_EQ(static_cast<int>(out_levels::phase_reverse), 1);
  EXPECT_EQ(static_cast<int>(out_levels::independent), 2);

  struct Track {
    TTrackBar* bar;
    int min, max, position, line, page, frequency;
    QSlider::TickPosition ticks;
  };
  const std::vector<Track> tracks = {
      {f.tkbLeftLevel, 0, 26, 0, 1, 3, 5, QSlider::TicksLeft},
      {f.tkbRightLevel, 0, 26, 12, 1, 3, 5, QSlider::TicksRight},
      {f.tbLowPower, 1, 30, 20, 1, 3, 5, QSlider::TicksLeft},
      {f.tkbLeftFrequency, 0, 10, 10, 1, 2, 1, QSlider::NoTicks},
      {f.tkbRightFrequency, 0, 10, 10, 1, 2, 1, QSlider::NoTicks},
  };
  for (const Track& t : tracks) {
    SCOPED_TRACE(t.bar->objectName().toStdString());
    EXPECT_EQ(t.bar->orientation(), Qt::Vertical);
    EXPECT_EQ(t.bar->Min(), t.min);
    EXPECT_EQ(t.bar->Max(), t.max);
    EXPECT_EQ(w.Position(t.bar->objectName()), t.position);
    EXPECT_EQ(t.bar->LineSize(), t.line);
    EXPECT_EQ(t.bar->PageSize(), t.page);
    EXPECT_EQ(t.bar->tickPosition(), t.ticks);
    // The spacing of ticks shows only where ticks are drawn, so the frequency given in the two
    // rows with NoTicks is not compared.
    if (t.ticks != QSlider::NoTicks) {
      EXPECT_EQ(t.bar->Frequency(), t.frequency);
    }
  }

  const std::vector<std::pair<QCheckBox*, bool>> checks = {
      {f.chkOctaveMarker, false}, {f.chkLeft, true}, {f.chkRight, true}, {f.cbLockFreq, true}, {f.cbChirp, false}};
  for (const auto& [box, checked] : checks)
    EXPECT_EQ(box->isChecked(), checked) << box->objectName().toStdString();
  EXPECT_EQ(f.chkLeft->layoutDirection(), Qt::RightToLeft);  // caption left of the box
  EXPECT_EQ(f.chkRight->layoutDirection(), Qt::LeftToRight);

  EXPECT_EQ(f.nsChirp->Value(), 0.0L);
  EXPECT_EQ(f.nsChirp->Edit()->text(), QStringLiteral("0.00"));
  for (TTimer* t : {f.Timer, f.timerChirp}) {
    EXPECT_FALSE(w.TimerEnabled(t->objectName()));
    EXPECT_EQ(t->Interval(), 1000);
  }

  // One hint only.
  EXPECT_EQ(f.grpSweepSpeed->toolTip(), QStringLiteral(" Changes the time between start and end of sweep "));
  for (QWidget* c : f.findChildren<QWidget*>())
    if (c != f.grpSweepSpeed) {
      EXPECT_TRUE(c->toolTip().isEmpty()) << c->objectName().toStdString();
    }
}

TEST(Layout, Colours)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  const QColor moneyGreen(192, 220, 192);
  for (QGroupBox* g : f.findChildren<QGroupBox*>()) {
    // A plain child widget paints its palette background only with this flag set, so the right
    // colour in the palette is not enough by itself.
    EXPECT_TRUE(g->autoFillBackground()) << g->objectName().toStdString();
    EXPECT_EQ(g->palette().color(g->backgroundRole()), moneyGreen) << g->objectName().toStdString();
  }
  // Four plain group boxes and four TRadioGroups, which are found as group boxes too. The count
  // also keeps the loop above from passing on an empty list.
  EXPECT_EQ(f.findChildren<QGroupBox*>().size(), 8);
  EXPECT_TRUE(f.cbLockFreq->autoFillBackground());
  EXPECT_EQ(f.cbLockFreq->palette().color(f.cbLockFreq->backgroundRole()), moneyGreen);
  // Naming the Active group makes the answer independent of whichever colour group the palette
  // currently uses.
  EXPECT_EQ(f.cbLockFreq->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(f.cbLockFreq->font(), f.font());

  auto* dB = qobject_cast<TLabel*>(f.Label3);
  EXPECT_TRUE(dB->Transparent());
  EXPECT_EQ(dB->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 128, 0));
  auto* leftLevel = qobject_cast<TLabel*>(f.lblLeftLevel);
  EXPECT_FALSE(leftLevel->Transparent());
  EXPECT_EQ(leftLevel->Color(), f.palette().color(QPalette::Button));

  EXPECT_EQ(f.gradient->BeginColor(), QColor(192, 192, 192));
  EXPECT_EQ(f.gradient->EndColor(), QColor(255, 251, 240));
}

// The control that owns a focused widget: a radio group for its items, the
// spin edit for its text field.
QWidget* Control(QWidget* w)
{
  // Looks one level up only, which is where the item buttons and the text field sit. w must not be
  // null, so callers need a widget that has the focus. A check box in a plain group box is
  // returned as itself.
  if (auto* group = qobject_cast<TRadioGroup*>(w->parentWidget()))
    return group;
  if (auto* spin = qobject_cast<TAbNumSpin*>(w->parentWidget()))
    return spin;
  return w;
}

// For tests that send keys: QApplication::focusWidget() is null until one of the application's
// windows is active, so Show() waits for that.
struct ShownWindow : WindowFixture {
  TfQuorvox& Show()
  {
    TfQuorvox& f = Open();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }
};

TEST(Layout, TabOrder)
{
  ShownWindow w;
  TfQuorvox& f = w.Show();
  // Done before the loop that enables everything, so that loop has the last word on which controls
  // can take the focus.
  f.grpSweepSpeed->SetItemIndex(3);  // Tab enters a group at its selected item
  f.grpChannels->SetItemIndex(2);
  // The order holds for every control; disabled ones are passed over.
  for (QWidget* c : f.findChildren<QWidget*>())
    c->setEnabled(true);

  // The first group stands at the end again, so the walk also proves that Tab wraps round: 20
  // entries, of which 19 are different stops.
  const std::vector<QWidget*> expected = {
      f.gbFrequencyRange, f.tkbLeftFrequency, f.tkbRightFrequency, f.cbLockFreq, f.grpSweepMode,
      f.grpSweepSpeed,    f.edtF1,            f.edtF2,             f.chkOctaveMarker, f.tkbLeftLevel,
      f.tkbRightLevel,    f.chkLeft,          f.chkRight,          f.grpChannels,     f.btnStart,
      f.btnExit,          f.tbLowPower,       f.nsChirp,           f.cbChirp,         f.gbFrequencyRange,
  };
  f.gbFrequencyRange->Button(0)->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> seen = {Control(QApplication::focusWidget())};
  // Starts at 1 because the first entry is already in place: 19 presses of Tab fill the remaining
  // entries. Each key goes to whichever widget has the focus at that moment.
  for (size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(Control(QApplication::focusWidget()));
  }
  // Comparing the joined names rather than pointers makes a failure print both orders in readable
  // form.
  auto names = [](const std::vector<QWidget*>& v) {
    QStringList s;
    for (QWidget* w : v)
      s << w->objectName();
    return s.join(QLatin1Char(' ')).toStdString();
  };
  EXPECT_EQ(names(seen), names(expected));

  // Inside the groups: the selected item.
  f.chkRight->setFocus(Qt::TabFocusReason);
  QTest::keyClick(f.chkRight, Qt::Key_Tab);
  // Control() would hide which button of the group took the focus, so here the button itself is
  // compared.
  EXPECT_EQ(QApplication::focusWidget(), f.grpChannels->Button(2));
  f.edtF1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(f.edtF1, Qt::Key_Backtab);
  // Entering backwards must also land on the selected item, the fourth, and not on the last one of
  // the group.
  EXPECT_EQ(QApplication::focusWidget(), f.grpSweepSpeed->Button(3));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(Control(QApplication::focusWidget()), f.grpSweepMode);
}

TEST(Layout, StartIsTheDefaultButtonAndHearsItsKeys)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  EXPECT_TRUE(f.btnStart->isDefault());
  EXPECT_TRUE(f.btnStart->autoDefault());
  EXPECT_TRUE(f.btnExit->autoDefault());  // the focused Exit button takes Enter itself
  // The same child object whose arrival triggers the snapshot in DesignedWindow.
  EXPECT_NE(f.btnStart->findChild<KeyDownHook*>(), nullptr);
}

// Where a label's glyphs are inked, in its parent's coordinates, with the
// lines broken at carriage returns and aligned as the label aligns them.
QRectF InkRect(const TLabel* label)
{
  // Works the position out from font metrics instead of searching painted pixels, so it can tell
  // where glyphs would go even beyond the label's edge, where painting is clipped. The fractional
  // metrics avoid adding up rounding errors.
  const QFontMetricsF fm(label->font());
  const QStringList lines = label->ShownText().split(QLatin1Char('\n'));
  QRectF ink;
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i];
    const qreal advance = fm.horizontalAdvance(line);
    const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
    const QRect box = label->contentsRect();
    // Where the line starts: in a box 93 wide, a line of 20 begins 73 in when aligned right, 36.5
    // in when centred, and at the left edge otherwise.
    qreal x = box.left() + (h == Qt::AlignRight    ? box.width() - advance
                            : h == Qt::AlignHCenter ? (box.width() - advance) / 2
                                                    : 0);
    // Blanks ink nothing, but tightBoundingRect counts them from the origin.
    const QString leading = line.left(line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size());
    // For " Hz", stripping the blanks leaves 2 of 3 characters, so leading is one blank and its
    // advance moves x to where the H begins.
    x += fm.horizontalAdvance(leading);
    // The tight rectangle is relative to the baseline, with its top above zero, so the ascent is
    // added to bring it down into its line. Uniting with the still empty ink gives the first
    // line's rectangle unchanged.
    ink |= fm.tightBoundingRect(line.trimmed()).translated(x, i * fm.height() + fm.ascent());
  }
  // Moved into the parent's coordinates, so that it can be compared with the label's geometry, its
  // siblings and the group frame.
  return ink.translated(label->pos());
}

// The rectangle a group's frame is drawn round.
QRect GroupFrame(QGroupBox* g)
{
  // The option is filled by hand because QGroupBox keeps its own initStyleOption() protected. The
  // title has to be in it, as the style places the frame according to the caption.
  QStyleOptionGroupBox option;
  option.initFrom(g);
  option.text = g->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  return g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, g);
}

// Run scaled (tests/CMakeLists.txt), the window's pixels are that much denser.
qreal Scale()
{
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

// Ink as the screen shows it: each edge on the nearest device pixel's, so a
// scaled glyph's fringe of less than half a pixel does not count.
QRectF OnDevicePixels(const QRectF& ink, qreal scale)
{
  // At a scale of 1.5, an edge at 10.2 lies at device pixel 15.3 and snaps to 15, which is 10.0
  // again; one at 10.4 lies at 15.6 and snaps to 16, about 10.67.
  const auto snap = [scale](qreal v) { return std::round(v * scale) / scale; };
  return QRectF(QPointF(snap(ink.left()), snap(ink.top())), QPointF(snap(ink.right()), snap(ink.bottom())));
}

// Writes each text straight into its label, so no playback is needed to produce the long ones, and
// checks the resulting ink against the label, the parent, the group frame and the widgets stacked
// above.
TEST(Layout, EveryTextCanBeRead)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  const qreal scale = Scale();
  // The longest texts the program writes into each label.
  const std::vector<std::pair<QLabel*, QStringList>> texts = {
      {f.Label1, {"to"}},
      {f.Label2, {" Hz"}},
      {f.lblFnow, {"fNow Hz", "fast (stepped)", "white noise", "20000 Hz", "wide", "linear"}},
      {f.lblLeftAttn, {"Left Attn", "Left Attn: -19 dB", "Left Attn: 10 dB"}},
      {f.lblLastMarker, {"Last at:", "Last at:\r20000 Hz", "Last at:\r\n19999 Hz"}},
      {f.Label3, {" dB "}},
      {f.lblLeftLevel, {"-26", "Off"}},
      {f.lblRightLevel, {"-26", "Off"}},
      {f.lblFMaxR, {"20000"}},
      {f.lblFMinR, {"20000"}},
      {f.lblFMaxL, {"20000"}},
      {f.lblFMinL, {"20000"}},
      {f.lblFLeft, {"20000 Hz"}},
      {f.lblFRight, {"20000 Hz"}},
      {f.lblHzPerSec, {"Hz/Sec"}},
      {f.lblChirpCum, {"Cum:-1234.5", "Cum:1.234E4"}},
  };
  for (const auto& [l, candidates] : texts) {
    auto* label = qobject_cast<TLabel*>(l);
    ASSERT_NE(label, nullptr);
    QWidget* parent = label->parentWidget();
    for (const QString& text : candidates) {
      SCOPED_TRACE(label->objectName().toStdString() + " \"" + text.toStdString() + "\"");
      // Must come before the measurements, since a self-sizing label changes its geometry with the
      // text.
      label->setText(text);
      const QRectF ink = OnDevicePixels(InkRect(label), scale);
      EXPECT_TRUE(QRectF(label->geometry()).contains(ink)) << ink.left() << ".." << ink.right();
      EXPECT_TRUE(QRectF(parent->rect().adjusted(1, 1, -1, -1)).contains(ink)) << ink.left() << ".." << ink.right();
      // In a group, a blank pixel at least between the glyphs and the frame's
      // two lines, so they do not run into it.
      if (auto* group = qobject_cast<QGroupBox*>(parent)) {
        // Three pixels on each side: two for the lines of the frame and one that stays blank.
        const QRectF clear = QRectF(GroupFrame(group)).adjusted(3, 3, -3, -3);
        EXPECT_TRUE(clear.contains(ink)) << "ink " << ink.left() << ".." << ink.right() << ", clear of the frame "
                                         << clear.left() << ".." << clear.right();
      }
      // No sibling stacked above it covers its glyphs, but other labels beneath.
      const QObjectList& siblings = parent->children();
      // Qt keeps child widgets in stacking order, so those after the label in the list lie above
      // it. Children that are not widgets are skipped by the cast to null.
      for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
        auto* above = qobject_cast<QWidget*>(siblings[i]);
        // Labels are exempt because the design stacks them: the box of Label3 spans both level
        // labels.
        if (above && !qobject_cast<QLabel*>(above)) {
          EXPECT_FALSE(QRectF(above->geometry()).intersects(ink)) << above->objectName().toStdString();
        }
      }
    }
  }

  // The three labels the design left beneath the gradient are drawn above it.
  const QImage panel = f.pnlMain->grab().toImage();
  // Changed between the two grabs, so that the images must differ at the end if the text of
  // lblFnow really reaches the screen.
  f.lblFnow->setText(QStringLiteral("fast (stepped)"));
  const QImage withText = f.pnlMain->grab().toImage();
  EXPECT_EQ(withText.devicePixelRatio(), scale);
  for (QLabel* l : {f.Label1, f.Label2, f.lblFnow}) {
    const QRectF logical = InkRect(qobject_cast<TLabel*>(l));
    // The grabbed image is in device pixels while the ink is in logical ones: at scale 2, a left
    // edge of 194.5 becomes column 389. Rounding outwards keeps partly covered pixels in the
    // count.
    const QRect ink = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect();
    int dark = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
      for (int x = ink.left(); x <= ink.right(); ++x)
        dark += qGray(withText.pixel(x, y)) < 100;
    // Both gradient colours have a grey value of 192 or more, so the background adds nothing to a
    // count of pixels below 100. Requiring more than the ink's width means that a single dark row
    // would not be enough.
    EXPECT_GT(dark, ink.width()) << l->objectName().toStdString();
  }
  EXPECT_NE(panel, withText);
}

// Check box, radio item and group captions are not cut off, and no control
// crosses the frame of its group.
TEST(Layout, ButtonsAndGroupsFit)
{
  WindowFixture w;
  TfQuorvox& f = w.Open();
  for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
    const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
    // Push buttons and other kinds are passed over, since the rectangles asked for below exist for
    // radio buttons and check boxes.
    if (!radio && !qobject_cast<QCheckBox*>(b))
      continue;
    SCOPED_TRACE(b->text().toStdString());
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    // The style's contents rectangle is what remains for the caption beside the indicator, so it
    // is narrower than the button itself.
    const QRect contents =
        b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, b);
    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), contents.width());
    EXPECT_TRUE(b->parentWidget()->rect().adjusted(1, 1, -1, -1).contains(b->geometry()));
  }
  // Group captions fit, and every control of a group lies within its frame
  // (labels may span it: the dB scale does).
  for (QGroupBox* g : f.findChildren<QGroupBox*>()) {
    SCOPED_TRACE(g->objectName().toStdString());
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect frame = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, g);
    const QRect caption = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    // The point two pixels past the caption's end must still be on the frame, so the top line can
    // be seen to continue after the caption.
    EXPECT_TRUE(frame.contains(caption.right() + 2, frame.top()));
    EXPECT_GE(caption.width(), g->fontMetrics().horizontalAdvance(g->title()));
    // Direct children only: geometry is relative to the immediate parent, so that of a deeper
    // widget could not be compared with this group's frame.
    for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!qobject_cast<QLabel*>(c)) {
        EXPECT_TRUE(frame.adjusted(1, 1, -1, -1).contains(c->geometry())) << c->objectName().toStdString();
      }
    }
  }
}

}  // namespace
