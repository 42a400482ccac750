// The window's controls: kinds, places, captions, settings and event bindings.
// Places are pixels at 96 dpi relative to the parent's top-left corner.
// Children are made in stacking order: painted-only controls (the gradient,
// labels) first, beneath the others.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/classicstyle.h"
#include "controls/defaultbutton.h"
#include "controls/gradient.h"
#include "controls/keydown.h"
#include "controls/label.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/stacking.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "panel/fquorvox.h"

using controls::Bar;
using controls::Box;
using controls::Control;
using controls::Edit;

namespace {

const QColor kMoneyGreen(192, 220, 192);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);

template <typename W>
W* Place(W* w, const char* name, int left, int top, int width, int height)
{
  w->setObjectName(QLatin1String(name));
  w->setGeometry(left, top, width, height);
  return w;
}

void Fill(QWidget* w, const QColor& colour)
{
  QPalette p = w->palette();
  p.setColor(w->backgroundRole(), colour);  // Button for a check box
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetFontColour(QWidget* w, const QColor& colour)
{
  QPalette p = w->palette();
  p.setColor(QPalette::Active, QPalette::WindowText, colour);
  p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
  w->setPalette(p);
}

QGroupBox* GroupBox(QWidget* parent, const char* name, int l, int t, int w, int h, const QString& caption)
{
  auto* g = Place(new QGroupBox(caption, parent), name, l, t, w, h);
  g->setStyle(ClassicGroupBoxStyle());
  Fill(g, kMoneyGreen);
  return g;
}

TRadioGroup* RadioGroup(QWidget* parent, const char* name, int l, int t, int w, int h, const QString& caption,
                        const QStringList& items)
{
  auto* g = Place(new TRadioGroup(parent), name, l, t, w, h);
  g->setTitle(caption);
  g->SetItems(items);
  Fill(g, kMoneyGreen);
  return g;
}

// Room right of a right-aligned label's text for a glyph that overhangs it.
constexpr int kOverhang = 2;

// A label whose box is wider (or taller) than the designed one where its
// texts need it; the text keeps the designed left edge, or the right edge
// when right-aligned.
TLabel* Label(QWidget* parent, const char* name, int l, int t, int w, int h, const QString& caption,
              Qt::Alignment align = Qt::AlignLeft)
{
  auto* label = Place(new TLabel(caption, parent), name, l, t, w, h);
  label->setAlignment(align | Qt::AlignTop);
  if (align & Qt::AlignRight) {
    label->setContentsMargins(0, 0, kOverhang, 0);
    label->resize(w + kOverhang, h);
  }
  return label;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, int l, int t, int w, int h, const QString& caption,
                    bool checked)
{
  auto* c = Place(new QCheckBox(caption, parent), name, l, t, w, h);
  c->setStyle(ClassicIndicatorStyle());
  c->setChecked(checked);
  return c;
}

// Its range, position and steps as the model starts them.
TTrackBar* TrackBar(QWidget* parent, const char* name, int l, int t, int w, int h, const controls::BarState& s,
                    int frequency, QSlider::TickPosition ticks)
{
  auto* tb = Place(new TTrackBar(Qt::Vertical, parent), name, l, t, w, h);
  tb->SetMax(s.max);
  tb->SetMin(s.min);
  tb->SetPosition(s.position);
  tb->SetLineSize(s.line_size);
  tb->SetPageSize(s.page_size);
  tb->SetFrequency(frequency);
  tb->setTickPosition(ticks);
  return tb;
}

template <typename Item, int N>
QStringList ItemTexts(const Item (&items)[N], const char* Item::*text)
{
  QStringList texts;
  for (const Item& item : items)
    texts << QString::fromUtf8(item.*text);
  return texts;
}

TTimer* NewTimer(QObject* owner, const char* name)
{
  auto* t = new TTimer(owner);
  t->setObjectName(QLatin1String(name));
  t->SetInterval(1000);
  t->SetEnabled(false);
  return t;
}

}  // namespace

void TfQuorvox::CreateControls()
{
  // Texts as the model starts them.
  const auto Caption = [this](Control c) { return QString::fromStdString(model_->Text(c)); };

  setObjectName(QStringLiteral("fQuorvox"));
  setWindowTitle(QStringLiteral("  Quorvox V 1.0"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(443, 388);
  // DejaVu's condensed face at 11 px stands in for the 8 pt sans: the book
  // face is too wide for the designed items ("Fast (stepped)" in 97 pixels).
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(11);
  setFont(font);
  const QColor buttonFace = palette().color(QPalette::Button);
  // Disabled text in the classic grey, which stays readable on the green
  // group boxes; the application style's light grey all but vanishes there.
  QPalette disabled = palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    disabled.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  setPalette(disabled);

  pnlMain = Place(new QFrame(this), "pnlMain", 0, 0, 441, 385);
  pnlMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlMain->setLineWidth(1);

  gradient = Place(new TAbGradient(pnlMain), "gradient", 1, 9, 439, 368);
  gradient->SetColors(QColor(192, 192, 192), QColor(255, 251, 240));

  // Drawn above the gradient so they can be read; lblFnow sits in the free
  // strip between "Sweep Speed" and the F1 edit.
  TLabel* to = Label(pnlMain, "Label1", 240, 252, 25, 13, QStringLiteral("to"), Qt::AlignHCenter);
  to->SetAutoSize(false);
  Label1 = to;
  Label2 = Label(pnlMain, "Label2", 312, 252, 20, 13, QStringLiteral(" Hz"));
  // lblFnow a pixel taller than its text and lblLeftAttn a pixel lower than
  // designed: scaled by 1.5 or 2, descenders and capitals reach that far.
  lblFnow = Label(pnlMain, "lblFnow", 192, 234, 97, 14, Caption(Control::lblFnow));
  lblLeftAttn = Label(pnlMain, "lblLeftAttn", 290, 232, 86, 13, Caption(Control::lblLeftAttn));
  // The panel's colour behind the text, as the panel's labels have.
  for (QLabel* l : {Label1, Label2, lblFnow, lblLeftAttn})
    static_cast<TLabel*>(l)->SetColor(buttonFace);

  gbFrequencyRange = RadioGroup(pnlMain, "gbFrequencyRange", 16, 9, 153, 113, QStringLiteral(" Frequency Range "),
                                ItemTexts(kRangeItems, &RangeItem::text));
  grpSweepMode = RadioGroup(pnlMain, "grpSweepMode", 192, 8, 129, 57, QStringLiteral(" Sweep Mode "),
                            ItemTexts(kModeItems, &ModeItem::text));
  grpSweepSpeed = RadioGroup(pnlMain, "grpSweepSpeed", 192, 80, 97, 153, QStringLiteral(" Sweep Speed "),
                             ItemTexts(kSpeedItems, &SpeedItem::text));
  grpSweepSpeed->setToolTip(QStringLiteral(" Changes the time between start and end of sweep "));

  edtF1 = Place(new QLineEdit(Caption(Control::edtF1), pnlMain), "edtF1", 192, 248, 49, 21);
  edtF2 = Place(new QLineEdit(Caption(Control::edtF2), pnlMain), "edtF2", 264, 248, 49, 21);

  grpOctaveMarkers = GroupBox(pnlMain, "grpOctaveMarkers", 192, 272, 129, 49, QStringLiteral(" Half-octave Marker "));
  // Two lines once a marker has passed: "Last at:", then the frequency.
  // 4 px left of the design, where "20000 Hz" ran into the group's frame.
  lblLastMarker = Label(grpOctaveMarkers, "lblLastMarker", 76, 20, 49, 26, Caption(Control::lblLastMarker));
  chkOctaveMarker = CheckBox(grpOctaveMarkers, "chkOctaveMarker", 8, 16, 65, 25, QStringLiteral("Enabled"), model_->Checked(Box::markers));

  GroupBox1 = GroupBox(pnlMain, "GroupBox1", 335, 8, 97, 225, QStringLiteral(" Output Level "));
  TLabel* dB = Label(GroupBox1, "Label3", 2, 168, 93, 25, QStringLiteral(" dB "), Qt::AlignHCenter);
  dB->SetAutoSize(false);
  dB->SetFontColor(kGreen);
  Label3 = dB;
  TLabel* leftLevel = Label(GroupBox1, "lblLeftLevel", 2, 176, 31, 13, Caption(Control::lblLeftLevel), Qt::AlignRight);
  leftLevel->SetColor(buttonFace);  // not the group's colour
  lblLeftLevel = leftLevel;
  lblRightLevel = Label(GroupBox1, "lblRightLevel", 64, 176, 31, 13, Caption(Control::lblRightLevel));
  tkbLeftLevel = TrackBar(GroupBox1, "tkbLeftLevel", 8, 16, 33, 161, model_->BarOf(Bar::left_level), 5, QSlider::TicksLeft);
  tkbRightLevel = TrackBar(GroupBox1, "tkbRightLevel", 61, 16, 33, 161, model_->BarOf(Bar::right_level), 5, QSlider::TicksRight);
  chkLeft = CheckBox(GroupBox1, "chkLeft", 8, 200, 25, 17, QStringLiteral("L"), model_->Checked(Box::left));
  chkLeft->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
  chkRight = CheckBox(GroupBox1, "chkRight", 64, 200, 25, 17, QStringLiteral("R"), model_->Checked(Box::right));

  grpChannels = RadioGroup(pnlMain, "grpChannels", 336, 248, 97, 73, QStringLiteral(" Channels "),
                           ItemTexts(kChannelItems, &ChannelItem::text));
  grpChannels->SetItemIndex(model_->Item(controls::Group::channels));

  grpSetFrequency = GroupBox(pnlMain, "grpSetFrequency", 16, 128, 153, 201, QStringLiteral(" Manual Frequency "));
  // The right-hand readings 4 px left of the design, where "20000" ran into
  // the group's frame.
  lblFMaxR = Label(grpSetFrequency, "lblFMaxR", 116, 24, 32, 13, Caption(Control::lblFMaxR));
  lblFMinR = Label(grpSetFrequency, "lblFMinR", 116, 140, 32, 13, Caption(Control::lblFMinR));
  lblFMaxL = Label(grpSetFrequency, "lblFMaxL", 2, 24, 42, 13, Caption(Control::lblFMaxL), Qt::AlignRight);
  lblFMinL = Label(grpSetFrequency, "lblFMinL", 2, 140, 41, 13, Caption(Control::lblFMinL), Qt::AlignRight);
  lblFLeft = Label(grpSetFrequency, "lblFLeft", 2, 160, 66, 13, Caption(Control::lblFLeft), Qt::AlignRight);
  lblFRight = Label(grpSetFrequency, "lblFRight", 96, 160, 55, 13, Caption(Control::lblFRight));
  tkbLeftFrequency =
      TrackBar(grpSetFrequency, "tkbLeftFrequency", 48, 16, 25, 145, model_->BarOf(Bar::left_frequency), 1, QSlider::NoTicks);
  tkbRightFrequency =
      TrackBar(grpSetFrequency, "tkbRightFrequency", 88, 16, 25, 145, model_->BarOf(Bar::right_frequency), 1, QSlider::NoTicks);
  cbLockFreq = CheckBox(grpSetFrequency, "cbLockFreq", 8, 180, 137, 17, QStringLiteral("Lock L + R frequencies"),
                        model_->Checked(Box::lock));
  Fill(cbLockFreq, kMoneyGreen);
  SetFontColour(cbLockFreq, kNavy);

  btnStart = Place(new QPushButton(Caption(Control::btnStart), pnlMain), "btnStart", 16, 344, 65, 25);
  btnExit = Place(new QPushButton(QStringLiteral("E&xit"), pnlMain), "btnExit", 96, 344, 65, 25);
  btnExit->setAutoDefault(true);  // Enter on the focused Exit button presses Exit
  SetDefaultButton(this, btnStart);

  tbLowPower = TrackBar(pnlMain, "tbLowPower", 298, 71, 33, 154, model_->BarOf(Bar::low_power), 5, QSlider::TicksLeft);

  gbChirpControl = GroupBox(pnlMain, "gbChirpControl", 184, 328, 249, 41, QStringLiteral("Chirp Control"));
  lblHzPerSec = Label(gbChirpControl, "lblHzPerSec", 128, 16, 40, 13, QStringLiteral("Hz/Sec"));
  lblChirpCum = Label(gbChirpControl, "lblChirpCum", 176, 16, 71, 13, Caption(Control::lblChirpCum));
  nsChirp = Place(new TAbNumSpin(gbChirpControl), "nsChirp", 56, 11, 65, 22);
  cbChirp = CheckBox(gbChirpControl, "cbChirp", 8, 14, 41, 17, QStringLiteral("On"), model_->Checked(Box::chirp));

  Timer = NewTimer(this, "Timer");
  timerChirp = NewTimer(this, "timerChirp");

  for (QWidget* container : {static_cast<QWidget*>(pnlMain), static_cast<QWidget*>(gbFrequencyRange),
                             static_cast<QWidget*>(grpSweepMode), static_cast<QWidget*>(grpSweepSpeed),
                             static_cast<QWidget*>(grpOctaveMarkers), static_cast<QWidget*>(GroupBox1),
                             static_cast<QWidget*>(grpChannels), static_cast<QWidget*>(grpSetFrequency),
                             static_cast<QWidget*>(gbChirpControl)})
    KeepGraphicControlsBelow(container);

  // Tab order, parent by parent; a radio group is one stop (its selected item).
  QList<QWidget*> tabs;
  auto items = [&tabs](TRadioGroup* g) {
    for (int i = 0; i < g->Items().size(); ++i)
      tabs << g->Button(i);
  };
  items(gbFrequencyRange);
  tabs << tkbLeftFrequency << tkbRightFrequency << cbLockFreq;
  items(grpSweepMode);
  items(grpSweepSpeed);
  tabs << edtF1 << edtF2 << chkOctaveMarker << tkbLeftLevel << tkbRightLevel << chkLeft << chkRight;
  items(grpChannels);
  tabs << btnStart << btnExit << tbLowPower << nsChirp->Edit() << cbChirp;
  for (int i = 1; i < tabs.size(); ++i)
    setTabOrder(tabs[i - 1], tabs[i]);

  // Event bindings. Everything above was set before them, so creation runs no handler.
  connect(gbFrequencyRange, &TRadioGroup::Click, this, [this] { gbFrequencyRangeClick(gbFrequencyRange); });
  connect(grpSweepMode, &TRadioGroup::Click, this, [this] { grpSweepModeClick(grpSweepMode); });
  connect(grpSweepSpeed, &TRadioGroup::Click, this, [this] { grpSweepSpeedClick(grpSweepSpeed); });
  connect(edtF1, &QLineEdit::textChanged, this, [this] { edtF1Change(edtF1); });
  connect(edtF2, &QLineEdit::textChanged, this, [this] { edtF2Change(edtF2); });
  connect(tkbLeftLevel, &TTrackBar::Change, this, [this] { tkbLeftLevelChange(tkbLeftLevel); });
  connect(tkbRightLevel, &TTrackBar::Change, this, [this] { tkbRightLevelChange(tkbRightLevel); });
  connect(tbLowPower, &TTrackBar::Change, this, [this] { tkbLeftLevelChange(tbLowPower); });
  connect(chkLeft, &QCheckBox::clicked, this, [this] { chkLeftClick(chkLeft); });
  connect(chkRight, &QCheckBox::clicked, this, [this] { chkLeftClick(chkRight); });
  // No handler: the box is read at the next start, however it was ticked.
  connect(chkOctaveMarker, &QCheckBox::toggled, this, [this] {
    if (!showing_)
      model_->Check(Box::markers, chkOctaveMarker->isChecked());
  });
  connect(grpChannels, &TRadioGroup::Click, this, [this] { grpChannelsClick(grpChannels); });
  connect(Timer, &TTimer::Timer, this, [this] { TimerTimer(Timer); });
  connect(tkbLeftFrequency, &TTrackBar::Change, this, [this] { tkbLeftFrequencyChange(tkbLeftFrequency); });
  connect(tkbRightFrequency, &TTrackBar::Change, this, [this] { tkbRightFrequencyChange(tkbRightFrequency); });
  connect(cbLockFreq, &QCheckBox::clicked, this, [this] { cbLockFreqClick(cbLockFreq); });
  connect(cbChirp, &QCheckBox::clicked, this, [this] { cbChirpClick(cbChirp); });
  connect(timerChirp, &TTimer::Timer, this, [this] { timerChirpTimer(timerChirp); });
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(btnStart); });
  new KeyDownHook(btnStart, [this](std::uint16_t& key, Qt::KeyboardModifiers shift) {
    btnStartKeyDown(btnStart, key, shift);
  });
  connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(btnExit); });
}
