// The controls' handlers: each reads its control and tells the controls'
// model, which holds the rules; and the model's view, which shows on the
// controls what the model says, its handlers held meanwhile.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"

using controls::Bar;
using controls::BarState;
using controls::Box;
using controls::Clock;
using controls::Control;
using controls::Edit;
using controls::Group;

namespace {

// The model's calls to its view run no handler.
class Showing {
public:
  // Counts depth rather than setting a flag, so nested view calls work: 0, 1, 2, then back to 1,
  // and the handlers stay held until the outermost call ends.
  explicit Showing(int& depth) : depth_(depth) { ++depth_; }
  ~Showing() { --depth_; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;

private:
  // A reference to the window's own showing_, which must outlive this object.
  int& depth_;
};

}  // namespace

// Setting the group from ShowItem can fire this handler too. Without the showing_ test the model
// would get its own output back as a new choice; the other control handlers test it for the same
// reason.
void TfQuorvox::gbFrequencyRangeClick(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Select(Group::range, gbFrequencyRange->ItemIndex());
}

void TfQuorvox::grpSweepModeClick(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Select(Group::mode, grpSweepMode->ItemIndex());
}

void TfQuorvox::grpSweepSpeedClick(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Select(Group::speed, grpSweepSpeed->ItemIndex());
}

void TfQuorvox::edtF1Change(QObject* /*Sender*/)
{
  // The text goes on as typed, even empty or half finished; nothing is parsed here.
  if (!showing_)
    model_->Type(Edit::f1, edtF1->text().toStdString());
}

void TfQuorvox::edtF2Change(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Type(Edit::f2, edtF2->text().toStdString());
}

void TfQuorvox::tkbLeftLevelChange(QObject* Sender)
{
  if (showing_)
    return;
  // Two bars share this handler. Any sender other than tbLowPower, null included, is taken as the
  // left level.
  if (Sender == tbLowPower)
    model_->Move(Bar::low_power, tbLowPower->Position());
  else
    model_->Move(Bar::left_level, tkbLeftLevel->Position());
}

void TfQuorvox::tkbRightLevelChange(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Move(Bar::right_level, tkbRightLevel->Position());
}

void TfQuorvox::chkLeftClick(QObject* Sender)
{
  if (showing_)
    return;
  // Both channel boxes come here, and any sender but chkRight is taken as the left one.
  if (Sender == chkRight)
    model_->Check(Box::right, chkRight->isChecked());
  else
    model_->Check(Box::left, chkLeft->isChecked());
}

void TfQuorvox::grpChannelsClick(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Select(Group::channels, grpChannels->ItemIndex());
}

// No showing_ test: a tick comes from a clock, not from the view setting a control.
void TfQuorvox::TimerTimer(QObject* /*Sender*/) { model_->TimerFired(Clock::level); }

void TfQuorvox::tkbLeftFrequencyChange(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Move(Bar::left_frequency, tkbLeftFrequency->Position());
}

void TfQuorvox::tkbRightFrequencyChange(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Move(Bar::right_frequency, tkbRightFrequency->Position());
}

void TfQuorvox::cbLockFreqClick(QObject* /*Sender*/)
{
  if (!showing_)
    model_->Check(Box::lock, cbLockFreq->isChecked());
}

void TfQuorvox::cbChirpClick(QObject* /*Sender*/)
{
  if (showing_)
    return;
  // The rate goes first, so the model already has the spin's present value when the chirp box
  // changes.
  model_->SetChirpRate(static_cast<long double>(nsChirp->Value()));
  model_->Check(Box::chirp, cbChirp->isChecked());
}

void TfQuorvox::timerChirpTimer(QObject* /*Sender*/)
{
  // Reads the spin again on every tick, so a rate changed while the chirp runs is passed on before
  // that tick is handled.
  model_->SetChirpRate(static_cast<long double>(nsChirp->Value()));
  model_->TimerFired(Clock::chirp);
}

void TfQuorvox::btnStartClick(QObject* /*Sender*/) { model_->btnStartClick(); }

void TfQuorvox::btnStartKeyDown(QObject* /*Sender*/, std::uint16_t& Key, Qt::KeyboardModifiers /*Shift*/)
{
  model_->btnStartKeyDown(Key);
}

QWidget* TfQuorvox::Widget(Control control) const
{
  // Indexed by Control, so the order here must match that enum. The assertion below checks only
  // the number of entries: two swapped widgets would still compile, and the model would then drive
  // the wrong one.
  QWidget* const widgets[] = {
      gbFrequencyRange, grpSweepMode,  grpSweepSpeed,    grpChannels,       edtF1,          edtF2,
      lblFnow,          grpOctaveMarkers, chkOctaveMarker, lblLastMarker,   tkbLeftLevel,   tkbRightLevel,
      lblLeftLevel,     lblRightLevel, lblLeftAttn,      chkLeft,           chkRight,       tkbLeftFrequency,
      tkbRightFrequency, cbLockFreq,   lblFMinL,         lblFMinR,          lblFMaxL,       lblFMaxR,
      lblFLeft,         lblFRight,     lblChirpCum,      btnStart,
  };
  static_assert(std::size(widgets) == static_cast<std::size_t>(Control::count));
  return widgets[static_cast<std::size_t>(control)];
}

void TfQuorvox::ShowItem(Group group, int index)
{
  Showing showing(showing_);
  // Must follow the order of Group, with no check on its length here; a new group needs an entry
  // in this table as well.
  TRadioGroup* const groups[] = {gbFrequencyRange, grpSweepMode, grpSweepSpeed, grpChannels};
  groups[static_cast<int>(group)]->SetItemIndex(index);
}

void TfQuorvox::ShowBar(Bar bar, const BarState& state)
{
  Showing showing(showing_);
  TTrackBar* const bars[] = {tkbLeftLevel, tkbRightLevel, tbLowPower, tkbLeftFrequency, tkbRightFrequency};
  TTrackBar* t = bars[static_cast<int>(bar)];
  // The range goes before the position, which may lie outside the old one: moving from 0..20 to
  // 1..500 with position 500, for example.
  t->setRange(state.min, state.max);
  t->SetPosition(state.position);
  t->SetLineSize(state.line_size);
  t->SetPageSize(state.page_size);
}

void TfQuorvox::ShowChecked(Box box, bool checked)
{
  Showing showing(showing_);
  // In the order of Box, so a value added to that enum needs its check box at the same place.
  QCheckBox* const boxes[] = {chkOctaveMarker, chkLeft, chkRight, cbLockFreq, cbChirp};
  boxes[static_cast<int>(box)]->setChecked(checked);
}

void TfQuorvox::ShowText(Control control, const std::string& text)
{
  Showing showing(showing_);
  QWidget* w = Widget(control);
  const QString t = QString::fromStdString(text);
  // Tries each kind of widget in turn. Check boxes and the start button share the last branch,
  // both being QAbstractButton, and a widget of any other kind, such as a track bar, is left
  // unchanged.
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(t);
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(t);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(t);
}

void TfQuorvox::ShowEnabled(Control control, bool enabled)
{
  Showing showing(showing_);
  Widget(control)->setEnabled(enabled);
}

void TfQuorvox::ShowVisible(Control control, bool visible)
{
  Showing showing(showing_);
  Widget(control)->setVisible(visible);
}

// Any clock but level means the chirp timer. No Showing is needed, since the two timer handlers do
// not test showing_.
void TfQuorvox::ShowTimer(Clock clock, bool enabled)
{
  (clock == Clock::level ? Timer : timerChirp)->SetEnabled(enabled);
}

// Goes through Tell, so a message from the model is dropped, not kept for later, once an exit has
// been asked for.
void TfQuorvox::ShowMessage(const std::string& text)
{
  Tell(text);
}
