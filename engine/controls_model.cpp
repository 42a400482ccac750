/*
 * Keeps what every control holds, mirrors each change to the view and turns it into orders for the
 * generator. What the person does comes in through Select, Type, Move, Check and the timer ticks;
 * a setter stores the new value, shows it, and then runs the control's handler, which may set
 * further controls and send orders through Command. Because handlers nest and Command reads the
 * stored state, a value has to be stored before its handler runs. The generator's reports come
 * back through Started, Closed, MovedForLock and the like, which change controls without sending
 * an order.
 */
#include "engine/controls_model.h"

#include <algorithm>
#include <cctype>

#include "engine/messages.h"
#include "engine/rules.h"
#include "synth/levels.h"
#include "synth/numtext.h"

using controls::Bar;
using controls::BarState;
using controls::Box;
using controls::Clock;
using controls::Control;
using controls::Edit;
using controls::Group;

namespace {

std::string Lower(std::string text)
{
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A level's attenuation in steps, minus sign always: "-0" at the top.
std::string StepsText(int steps)
{
  std::string text(1, '-');
  text += std::to_string(steps);
  return text;
}

// Indexed by Group, so the order must be that of the enum: range, mode, speed, channels.
constexpr int kItemCounts[] = {ItemCount(kRangeItems), ItemCount(kModeItems), ItemCount(kSpeedItems),
                               ItemCount(kChannelItems)};

// The controls a box's enabled state is read from; the chirp box is never disabled.
constexpr Control kBoxControls[] = {Control::chkOctaveMarker, Control::chkLeft, Control::chkRight,
                                    Control::cbLockFreq, Control::count};

// The manual panel: enabled only at the manual speed.
constexpr Control kManualPanel[] = {Control::tkbLeftFrequency, Control::tkbRightFrequency, Control::cbLockFreq,
                                    Control::lblFMinL,         Control::lblFMinR,          Control::lblFMaxL,
                                    Control::lblFMaxR,         Control::lblFLeft,          Control::lblFRight};

// What a run's end gives back to the person; the marker box follows its label.
constexpr Control kUnlockedAtClose[] = {Control::grpChannels,  Control::grpOctaveMarkers, Control::gbFrequencyRange,
                                        Control::grpSweepMode, Control::grpSweepSpeed,    Control::edtF1,
                                        Control::edtF2,        Control::tkbLeftLevel,     Control::tkbRightLevel,
                                        Control::lblLeftLevel, Control::lblRightLevel,    Control::chkLeft,
                                        Control::chkRight};

}  // namespace

std::string SpeedShownAs(int item)
{
  return item >= 0 && item < ItemCount(kSpeedItems) ? Lower(kSpeedItems[item].text) : std::string();
}

ControlsModel::ControlsModel(ControlsView& view, Send send, const Engine& engine)
    : view_(view), send_(std::move(send)), engine_(engine)
{
  // These two arrays have no initial values in the class, so they must be filled before anything
  // reads them.
  enabled_.fill(true);
  visible_.fill(true);
  // The captions the controls are designed with.
  const std::pair<Control, const char*> captions[] = {
      {Control::edtF1, "F1"},           {Control::edtF2, "F2"},          {Control::lblFnow, "fNow Hz"},
      {Control::lblLastMarker, "Last at:"}, {Control::lblLeftLevel, "-20"}, {Control::lblRightLevel, "-20"},
      {Control::lblLeftAttn, "Left Attn"}, {Control::lblFMinL, "00000"},  {Control::lblFMinR, "00000"},
      {Control::lblFMaxL, "00000"},     {Control::lblFMaxR, "00000"},    {Control::lblFLeft, "Hz"},
      {Control::lblFRight, "Hz"},       {Control::lblChirpCum, "Cum:"}, {Control::btnStart, "&Start"},
  };
  // Written straight into the stored texts: the view gets no ShowText call for these captions.
  for (const auto& [control, caption] : captions)
    texts_[Index(control)] = caption;
}

const std::string& ControlsModel::EditText(Edit edit) const { return edits_[Index(edit)]; }

// Setters of what the view shows.

void ControlsModel::SetText(Control control, const std::string& text)
{
  texts_[Index(control)] = text;
  view_.ShowText(control, text);
}

void ControlsModel::SetEnabled(Control control, bool enabled)
{
  enabled_[Index(control)] = enabled;
  view_.ShowEnabled(control, enabled);
}

void ControlsModel::SetVisible(Control control, bool visible)
{
  visible_[Index(control)] = visible;
  view_.ShowVisible(control, visible);
}

void ControlsModel::SetTimer(Clock clock, bool enabled)
{
  timers_[Index(clock)] = enabled;
  view_.ShowTimer(clock, enabled);
}

void ControlsModel::SetEditText(Edit edit, const std::string& text)
{
  std::string& held = edits_[Index(edit)];
  // An equal text stops here, so neither the view nor the change handler hears of it.
  if (held == text)
    return;
  held = text;
  const Control control = edit == Edit::f1 ? Control::edtF1 : Control::edtF2;
  // An edit's text is held twice, in edits_ for the orders and in texts_ for Text(); both must
  // change together.
  texts_[Index(control)] = text;
  view_.ShowText(control, text);
  if (edit == Edit::f1)
    edtF1Change();
  else
    edtF2Change();
}

void ControlsModel::SetPosition(Bar bar, int position)
{
  BarState& b = bars_[Index(bar)];
  // Relies on min <= max, which SetMin and SetMax keep. On a level bar of 0 to 26, a move to 40
  // ends at 26.
  position = std::clamp(position, b.min, b.max);
  if (position == b.position)
    return;
  // Stored before the handler runs, since the handler reads the position back through BarOf and
  // Command.
  b.position = position;
  view_.ShowBar(bar, b);
  BarChanged(bar);
}

void ControlsModel::SetMin(Bar bar, int min)
{
  BarState& b = bars_[Index(bar)];
  b.min = min;
  // Raises max along with min when needed, so the range never turns inside out.
  b.max = std::max(b.max, min);
  // The view gets the new range with a position already inside it, while the stored position is
  // still the old one. SetPosition then clamps and stores it, and runs the handler only if it had
  // to move: with position 0, a new min of 1 shows 1, stores 1 and runs the handler; with position
  // 10 nothing more happens.
  view_.ShowBar(bar, {b.min, b.max, std::clamp(b.position, b.min, b.max), b.line_size, b.page_size});
  SetPosition(bar, b.position);
}

void ControlsModel::SetMax(Bar bar, int max)
{
  BarState& b = bars_[Index(bar)];
  b.max = max;
  b.min = std::min(b.min, max);
  // Works as in SetMin: for a bar at 10, a new max of 5 is shown with position 5, then SetPosition
  // stores 5 and runs the handler.
  view_.ShowBar(bar, {b.min, b.max, std::clamp(b.position, b.min, b.max), b.line_size, b.page_size});
  SetPosition(bar, b.position);
}

void ControlsModel::SetSteps(Bar bar, int line_size, int page_size)
{
  BarState& b = bars_[Index(bar)];
  b.line_size = line_size;
  b.page_size = page_size;
  view_.ShowBar(bar, b);
}

void ControlsModel::BarChanged(Bar bar)
{
  switch (bar) {
  case Bar::left_level:
  // The steps per 20 dB apply to both channels; the left handler ends in SetLevels, which works
  // out both amplitudes again.
  case Bar::low_power: tkbLeftLevelChange(); break;
  case Bar::right_level: tkbRightLevelChange(); break;
  case Bar::left_frequency: tkbLeftFrequencyChange(); break;
  case Bar::right_frequency: tkbRightFrequencyChange(); break;
  }
}

void ControlsModel::Command(EngineCommand command)
{
  // Takes a snapshot of the controls at this moment, so the order does not depend on what they
  // hold later. A handler must therefore finish setting the controls its command relies on before
  // it calls this.
  const BarState& l = BarOf(Bar::left_frequency);
  const BarState& r = BarOf(Bar::right_frequency);
  ManualControls manual;
  manual.left = {l.position, l.min, l.max};
  manual.right = {r.position, r.min, r.max};
  manual.chirp = Checked(Box::chirp);
  StartFields fields{edits_[0], edits_[1], Checked(Box::markers)};
  send_(Order{manual, std::move(fields), command});
}

// What the person does.

void ControlsModel::Select(Group group, int index)
{
  int& held = items_[Index(group)];
  index = std::clamp(index, -1, kItemCounts[Index(group)] - 1);
  if (index == held)
    return;
  held = index;
  view_.ShowItem(group, index);
  // Choosing none is stored and shown but runs no handler: the handlers use the item as an index
  // into their tables, where -1 would be out of bounds.
  if (index < 0)
    return;
  switch (group) {
  case Group::range: gbFrequencyRangeClick(); break;
  case Group::mode: grpSweepModeClick(); break;
  case Group::speed: grpSweepSpeedClick(); break;
  case Group::channels: grpChannelsClick(); break;
  }
}

void ControlsModel::Type(Edit edit, const std::string& text) { SetEditText(edit, text); }

void ControlsModel::Move(Bar bar, int position) { SetPosition(bar, position); }

void ControlsModel::Check(Box box, bool checked)
{
  // Unlike Select, this does not compare with the old state, so the handler runs even when the box
  // already held this value.
  boxes_[Index(box)] = checked;
  view_.ShowChecked(box, checked);
  switch (box) {
  case Box::markers: break;  // read at the next start
  case Box::left:
  case Box::right: chkLeftClick(); break;  // one handler for both
  case Box::lock: cbLockFreqClick(); break;
  case Box::chirp: cbChirpClick(); break;
  }
}

void ControlsModel::Toggle(Box box)
{
  const Control control = kBoxControls[Index(box)];
  // Control::count marks a box that is never disabled; testing it first also keeps Enabled from
  // reading past the end of its array.
  if (control != Control::count && !Enabled(control))
    return;
  Check(box, !Checked(box));
}

void ControlsModel::TimerFired(Clock clock)
{
  if (clock == Clock::level)
    TimerTimer();
  else
    timerChirpTimer();
}

void ControlsModel::btnStartKeyDown(std::uint16_t key)
{
  if (key == 33)
    Command(command::Nudge{directions::up});
  if (key == 34)
    Command(command::Nudge{directions::down});
}

void ControlsModel::btnStartClick()
{
  // The same command starts and stops. The button's caption is not changed here but when the
  // generator reports Opened or Closed.
  Command(command::StartOrStop{});
}

void ControlsModel::SeedNoise(std::uint64_t seed)
{
  Command(command::Seed{seed});
}

// The window's life.

void ControlsModel::FormCreate()
{
  // Left goes from 0 to 12 and so sends the levels; right already stands at 12, so the next line
  // changes nothing.
  SetPosition(Bar::left_level, 12);
  SetPosition(Bar::right_level, 12);
  Select(Group::mode, kStartMode);
  // Before the speed, whose handler copies the F1 text into the manual frequency labels; the other
  // way round they would show the initial "F1".
  Select(Group::range, kStartRange);
  Select(Group::speed, kStartSpeed);
  Select(Group::channels, kStartChannels);
  Command(command::Create{});
  // Sends the levels again, now that the generator has been created.
  SetLevels();
}

void ControlsModel::StopOutput()
{
  Command(command::Stop{});
}

void ControlsModel::FormCloseQuery()
{
  Command(command::CloseQuery{});
}

void ControlsModel::FormDestroy()
{
  Command(command::Destroy{});
}

// What the generator reported.

void ControlsModel::Started(speeds speed, std::int32_t f_min)
{
  for (Control c : {Control::grpChannels, Control::grpOctaveMarkers, Control::chkOctaveMarker, Control::edtF1,
                    Control::edtF2})
    SetEnabled(c, false);
  // Only a streamed speed shows the frequency label during the run, beginning at f_min; Closed
  // hides it again.
  if (IsStreamedSpeed(speed)) {
    SetText(Control::lblFnow, std::to_string(f_min) + " Hz");
    SetVisible(Control::lblFnow, true);
  }
}

void ControlsModel::Opened() { SetText(Control::btnStart, "&STOP"); }

void ControlsModel::NoMarkerYet() { SetText(Control::lblLastMarker, "Last at:"); }

void ControlsModel::Closed()
{
  SetVisible(Control::lblFnow, false);
  SetText(Control::btnStart, "&Start");
  for (Control c : kUnlockedAtClose)
    SetEnabled(c, true);
  // The speed handler sets this label by whether the speed offers markers, and Started leaves it
  // alone. So it still holds the right answer after a run in which the box itself was locked.
  SetEnabled(Control::chkOctaveMarker, Enabled(Control::lblLastMarker));
}

void ControlsModel::ManualFrequency(GeneratorView::Side side, long double f)
{
  SetText(side == GeneratorView::Side::left ? Control::lblFLeft : Control::lblFRight, FormatHz(f));
}

void ControlsModel::MovedForLock(GeneratorView::Side side, int position)
{
  // While this is set, the frequency handlers return without sending, so a move that came from the
  // generator is not sent back to it as a new one. The view still shows the new position.
  moving_for_lock_ = true;
  SetPosition(side == GeneratorView::Side::left ? Bar::left_frequency : Bar::right_frequency, position);
  moving_for_lock_ = false;
}

void ControlsModel::FrequencyHeard(long double f) { SetText(Control::lblFnow, FormatHz(f)); }

void ControlsModel::MarkerHeard(long double f) { SetText(Control::lblLastMarker, "Last at:\r" + FormatHz(f)); }

void ControlsModel::ChirpSumHeard(double sum, std::string_view decimal_point)
{
  SetText(Control::lblChirpCum, "Cum:" + FormatGeneral4(sum, decimal_point));
}

// The handlers.

void ControlsModel::gbFrequencyRangeClick()
{
  const RangeItem& chosen = kRangeItems[Item(Group::range)];
  // Both edits are set before the command so that the order carries the new texts; their change
  // handlers also refresh the limit labels of the manual panel.
  SetEditText(Edit::f1, std::to_string(chosen.f_min));
  SetEditText(Edit::f2, std::to_string(chosen.f_max));
  SetText(Control::lblFnow, chosen.name);
  Command(command::Range{chosen.range, chosen.f_min, chosen.f_max});
}

void ControlsModel::grpSweepModeClick()
{
  const ModeItem& chosen = kModeItems[Item(Group::mode)];
  SetText(Control::lblFnow, Lower(chosen.text));
  Command(command::Mode{chosen.mode});
}

void ControlsModel::grpSweepSpeedClick()
{
  const int item = Item(Group::speed);
  const speeds speed = kSpeedItems[item].speed;
  if (item == kSpeedPink)
    view_.ShowMessage(PinkNotSupportedText());
  // Sent before any trackbar is touched, so the frequency orders that the moves below may cause
  // find the generator already at the new speed.
  Command(command::Speed{speed});

  const SpeedControls offered = ControlsFor(speed);
  SetVisible(Control::edtF1, offered.f1);
  SetVisible(Control::edtF2, offered.f2);
  SetEnabled(Control::chkOctaveMarker, offered.markers);
  SetEnabled(Control::lblLastMarker, offered.markers);
  SetText(Control::lblFLeft, EditText(Edit::f1));
  SetText(Control::lblFRight, EditText(Edit::f1));

  if (offered.manual) {
    for (Bar b : {Bar::left_frequency, Bar::right_frequency}) {
      // The right bar copies the left one's max, so the left must come first in the loop.
      SetMax(b, b == Bar::left_frequency ? engine_.SlowSweepChunks() : BarOf(Bar::left_frequency).max);
      SetMin(b, 1);
      SetSteps(b, 1, 10);
    }
  }
  for (Control c : kManualPanel)
    SetEnabled(c, offered.manual);

  // Runs at every speed, but a bar already at its max sends nothing. After Manual has widened the
  // range, this takes both bars to the new end.
  SetPosition(Bar::left_frequency, BarOf(Bar::left_frequency).max);
  SetPosition(Bar::right_frequency, BarOf(Bar::right_frequency).max);
  SetText(Control::lblFnow, SpeedShownAs(item));
  // Last, because it restarts a running output, which should begin with the bars and texts set
  // above.
  Command(command::Hold{});
}

void ControlsModel::edtF1Change()
{
  SetText(Control::lblFMinR, EditText(Edit::f1));
  SetText(Control::lblFMinL, EditText(Edit::f1));
}

void ControlsModel::edtF2Change()
{
  SetText(Control::lblFMaxR, EditText(Edit::f2));
  SetText(Control::lblFMaxL, EditText(Edit::f2));
}

void ControlsModel::SetLevels()
{
  const int stepsPer20dB = BarOf(Bar::low_power).position;
  const int left = BarOf(Bar::left_level).position;
  const int right = BarOf(Bar::right_level).position;
  // An unchecked side keeps amplitude 0, so it is silent whatever its trackbar says.
  long double left_amplitude = 0.0L;
  long double right_amplitude = 0.0L;
  if (Checked(Box::left)) {
    left_amplitude = LevelToAmplitude(left, stepsPer20dB);
    // Shown relative to 20 steps: a bar at 20 gives "0 dB", at 30 "10 dB", at 1 "-19 dB". While
    // the left box is off the caption keeps its last value.
    SetText(Control::lblLeftAttn, "Left Attn: " + std::to_string(stepsPer20dB - 20) + " dB");
    SetText(Control::lblLeftLevel, StepsText(left));
  } else {
    SetText(Control::lblLeftLevel, "Off");
  }
  if (Checked(Box::right)) {
    right_amplitude = LevelToAmplitude(right, stepsPer20dB);
    SetText(Control::lblRightLevel, StepsText(right));
  } else {
    SetText(Control::lblRightLevel, "Off");
  }
  Command(command::Levels{left_amplitude, right_amplitude});
  // Each change enables the timer, but one already running keeps its interval, so a steady drag
  // does not put off the tick.
  SetTimer(Clock::level, true);
}

void ControlsModel::tkbLeftLevelChange()
{
  // The item number is cast straight to out_levels, so the channel items must stand in the order
  // of that enum.
  const bool together = LevelsMoveTogether(static_cast<out_levels>(Item(Group::channels)));
  if (together && BarOf(Bar::left_level).position != BarOf(Bar::right_level).position) {
    // Moving left from 12 to 15 sets right to 15, whose handler finds the two equal and goes no
    // further. This relies on both bars having the same range: if clamping kept them apart, the
    // two handlers would call each other without end.
    SetPosition(Bar::right_level, BarOf(Bar::left_level).position);
    tkbRightLevelChange();
  }
  SetLevels();
}

void ControlsModel::tkbRightLevelChange()
{
  const bool together = LevelsMoveTogether(static_cast<out_levels>(Item(Group::channels)));
  // The mirror of the left handler, ending the same way once the positions are equal.
  if (together && BarOf(Bar::right_level).position != BarOf(Bar::left_level).position) {
    SetPosition(Bar::left_level, BarOf(Bar::right_level).position);
    tkbLeftLevelChange();
  }
  SetLevels();
}

void ControlsModel::chkLeftClick() { SetLevels(); }

void ControlsModel::grpChannelsClick()
{
  Command(command::Channels{Item(Group::channels)});
}

void ControlsModel::TimerTimer()
{
  // Makes the timer fire once per burst of changes; the next SetLevels enables it again.
  SetTimer(Clock::level, false);
  SetText(Control::lblFnow, std::string());
  Command(command::LevelsSettled{});
}

void ControlsModel::tkbLeftFrequencyChange()
{
  if (moving_for_lock_)
    return;
  Command(command::LeftFrequency{});
}

void ControlsModel::tkbRightFrequencyChange()
{
  if (moving_for_lock_)
    return;
  Command(command::RightFrequency{});
}

void ControlsModel::cbLockFreqClick()
{
  Command(command::Lock{Checked(Box::lock)});
}

void ControlsModel::cbChirpClick()
{
  // The timer runs just as long as the box is checked; each tick sends one step.
  SetTimer(Clock::chirp, Checked(Box::chirp));
  Command(command::Chirp{Checked(Box::chirp)});
}

void ControlsModel::timerChirpTimer()
{
  // The rate in Hz per second is sent as the step of one tick, so the two agree at one tick a
  // second: a rate of 5 moves 5 Hz per tick.
  Command(command::ChirpTick{chirp_rate_});
}
