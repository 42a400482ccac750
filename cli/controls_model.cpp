/*
 * Holds the state of a set of controls and turns each change into an action on the generator, with
 * no user interface behind it. A setter stores the new value and runs the matching handler only if
 * the value changed; the handler passes its action through Command, which first hands the
 * generator the manual bars, text fields and marker state as they stand. FormCreate must run
 * before settings are applied. Two timers run on a clock counted in audio frames, which moves only
 * when AdvanceTo is called.
 */
#include "cli/controls_model.h"

#include <algorithm>
#include <iterator>

#include "engine/messages.h"
#include "engine/rules.h"
#include "synth/levels.h"

namespace {

constexpr std::int64_t kTimerFrames = 44100;  // the timers' 1000 ms, in frames

struct RangeItem {
  ranges range;
  int fMin;
  int fMax;
};

// In the window's item order.
constexpr RangeItem kRanges[] = {
    {ranges::wide, 20, 20000}, {ranges::hf, 1000, 15000}, {ranges::mf, 300, 3000}, {ranges::lf, 50, 1000}};
constexpr int kModeItems = 2;
// The speed group's items in the window's order; "Pink noise" plays white.
constexpr speeds kSpeedItems[] = {speeds::fast_smooth, speeds::fast_stepped, speeds::slow,    speeds::manual,
                                  speeds::white,       speeds::white,        speeds::no_sweep};
constexpr int kChannelItems = 3;

}  // namespace

// The generator is held by reference, so it must outlive the model.
ControlsModel::ControlsModel(Generator& generator, std::function<void(const std::string&)> say)
    : g_(generator), say_(std::move(say))
{
}

// True tells the caller to run the control's handler. An index of -1 is stored but gives false, so
// the handlers that use the index to read a table never see it. With 2 items, 9 becomes 1.
bool ControlsModel::SetIndex(int& index, int value, int items)
{
  value = std::clamp(value, -1, items - 1);
  if (value == index)
    return false;
  index = value;
  return value >= 0;
}

bool ControlsModel::SetPosition(Bar& bar, int position)
{
  // Clamped before the comparison: a request for 40 on a 0 to 26 bar already at 26 changes nothing
  // and raises nothing.
  position = std::clamp(position, bar.min, bar.max);
  if (position == bar.position)
    return false;
  // Stored before the handler runs, because handlers read the bar and may set the other one in
  // turn.
  bar.position = position;
  BarChanged(bar);
  return true;
}

void ControlsModel::SetMin(Bar& bar, int min)
{
  bar.min = min;
  // Keeps min <= max, which the clamp in SetPosition requires.
  bar.max = std::max(bar.max, min);
  SetPosition(bar, bar.position);
}

void ControlsModel::SetMax(Bar& bar, int max)
{
  bar.max = max;
  bar.min = std::min(bar.min, max);
  SetPosition(bar, bar.position);
}

void ControlsModel::Enable(Timer& timer, bool on)
{
  if (on == timer.enabled)
    return;  // an enabled timer keeps its interval running
  timer.enabled = on;
  if (on) {
    timer.due = now_ + kTimerFrames;
    // The count rises with each arming, so of two timers due at the same frame the one armed first
    // fires first.
    timer.armed = ++armings_;
  }
}

void ControlsModel::BarChanged(Bar& bar)
{
  // The low power bar shares the left level's handler, which ends in SetLevels, where its position
  // scales both amplitudes.
  if (&bar == &left_level_ || &bar == &low_power_)
    tkbLeftLevelChange();
  else if (&bar == &right_level_)
    tkbRightLevelChange();
  else if (&bar == &left_frequency_)
    tkbLeftFrequencyChange();
  else if (&bar == &right_frequency_)
    tkbRightFrequencyChange();
}

ManualControls ControlsModel::ManualSnapshot() const
{
  ManualControls c;
  c.left = {left_frequency_.position, left_frequency_.min, left_frequency_.max};
  c.right = {right_frequency_.position, right_frequency_.min, right_frequency_.max};
  c.chirp = chirp_on_;
  return c;
}

void ControlsModel::Command(const std::function<void(Generator&)>& action)
{
  g_.SetControls(ManualSnapshot(), StartFields{f1_, f2_, markers_});
  action(g_);
}

void ControlsModel::FormCreate()
{
  SetPosition(left_level_, 12);
  SetPosition(right_level_, 12);
  if (SetIndex(mode_, 1, kModeItems))
    grpSweepModeClick();
  if (SetIndex(range_, 2, static_cast<int>(std::size(kRanges))))
    gbFrequencyRangeClick();
  if (SetIndex(speed_item_, 0, static_cast<int>(std::size(kSpeedItems))))
    grpSweepSpeedClick();
  if (SetIndex(channels_, 0, kChannelItems))
    grpChannelsClick();
  // The handlers above have already passed their values to the generator by the time
  // CreateGenerator runs.
  Command([](Generator& g) { g.CreateGenerator(); });
  SetLevels();
}

void ControlsModel::Apply(const RenderSettings& s)
{
  if (SetIndex(channels_, s.channels, kChannelItems))
    grpChannelsClick();
  // Range goes before F1 and F2, since its handler overwrites both fields.
  if (SetIndex(range_, s.range, static_cast<int>(std::size(kRanges))))
    gbFrequencyRangeClick();
  // The text fields raise no event; their text reaches the generator with the next Command.
  if (s.f1)
    f1_ = *s.f1;
  if (s.f2)
    f2_ = *s.f2;
  if (SetIndex(mode_, s.mode, kModeItems))
    grpSweepModeClick();
  // Speed goes before the markers and the manual bars: its handler decides whether markers are
  // enabled and puts both bars at their maximum.
  if (SetIndex(speed_item_, s.speed, static_cast<int>(std::size(kSpeedItems))))
    grpSweepSpeedClick();
  if (s.markers && markers_enabled_)
    markers_ = !markers_;
  if (s.db_steps)
    SetPosition(low_power_, *s.db_steps);
  if (s.left_level)
    SetPosition(left_level_, *s.left_level);
  if (s.right_level)
    SetPosition(right_level_, *s.right_level);
  // The boxes are flipped, not set, so this counts on their starting state; applying the same
  // settings twice would flip them back.
  if (s.left_off) {
    left_on_ = !left_on_;
    chkLeftClick();
  }
  if (s.right_off) {
    right_on_ = !right_on_;
    chkLeftClick();  // the window binds both boxes to one handler
  }
  if (s.unlock) {
    lock_ = !lock_;
    cbLockFreqClick();
  }
  if (s.manual_left)
    SetPosition(left_frequency_, *s.manual_left);
  if (s.manual_right)
    SetPosition(right_frequency_, *s.manual_right);
  if (s.chirp) {
    chirp_rate_ = *s.chirp;
    chirp_on_ = !chirp_on_;
    cbChirpClick();
  }
}

void ControlsModel::StartWith(const RenderSettings& s)
{
  FormCreate();
  if (s.seed)
    g_.random_source.Seed(*s.seed);
  Apply(s);
  btnStartClick();
}

void ControlsModel::btnStartClick()
{
  // One button both starts and stops, so a call while the sweep runs ends it.
  Command([](Generator& g) {
    if (g.sweep_running)
      g.StopOutput();
    else
      g.StartOutput();
  });
}

void ControlsModel::FormCloseQuery()
{
  Command([](Generator& g) {
    g.StopOutput();
    g.FinishClosing();
    g.shutoff = true;
  });
}

void ControlsModel::FormDestroy()
{
  Command([](Generator& g) {
    g.StopOutput();
    g.FinishClosing();
    g.ReleaseGenerator();
  });
}

void ControlsModel::MovedForLock(GeneratorView::Side side, int position)
{
  // The flag keeps the bar's handler from reporting the generator's own move back to it.
  // SetPosition runs the handler before it returns, so the flag covers it.
  moving_for_lock_ = true;
  SetPosition(side == GeneratorView::Side::left ? left_frequency_ : right_frequency_, position);
  moving_for_lock_ = false;
}

// With both timers enabled at frame 0, level first, AdvanceTo(100000) fires level then chirp at
// 44100 and chirp again at 88200. Level switches itself off at its first firing.
void ControlsModel::AdvanceTo(std::int64_t frames)
{
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : {&level_timer_, &chirp_timer_})
      if (t->enabled && t->due <= frames &&
          (!next || t->due < next->due || (t->due == next->due && t->armed < next->armed)))
        next = t;
    if (!next)
      break;
    // The clock stands at the due time while the handler runs, so a timer enabled there counts
    // from that frame and not from `frames`.
    now_ = std::max(now_, next->due);
    // Armed for its next interval before the handler runs, which may disable it.
    next->due += kTimerFrames;
    next->armed = ++armings_;
    if (next == &level_timer_)
      TimerTimer();
    else
      timerChirpTimer();
  }
  // A smaller `frames` than before never turns the clock back.
  now_ = std::max(now_, frames);
}

std::int64_t ControlsModel::UntilNextDue() const
{
  std::int64_t due = -1;
  for (const Timer* t : {&level_timer_, &chirp_timer_})
    if (t->enabled && (due < 0 || t->due < due))
      due = t->due;
  // A timer already overdue gives 0, which keeps -1 free to mean that none is enabled.
  return due < 0 ? -1 : std::max<std::int64_t>(due - now_, 0);
}

void ControlsModel::gbFrequencyRangeClick()
{
  const RangeItem& chosen = kRanges[range_];
  f1_ = std::to_string(chosen.fMin);
  f2_ = std::to_string(chosen.fMax);
  Command([chosen](Generator& g) {
    g.range = chosen.range;
    g.f_min = chosen.fMin;
    g.f_max = chosen.fMax;
    g.RestartIfRunning();
  });
}

void ControlsModel::grpSweepModeClick()
{
  const bool linear = mode_ == kModeLinear;
  Command([linear](Generator& g) {
    g.log_lin = linear ? modes::linear : modes::logarithmic;
    g.RestartIfRunning();
  });
}

void ControlsModel::grpSweepSpeedClick()
{
  const speeds speed = kSpeedItems[speed_item_];
  // Tested on the item, not the speed, because two items map to white.
  if (speed_item_ == kSpeedPink)
    say_(PinkNotSupportedText());
  shown_speed_ = speed;
  // The speed is passed on before the bars move, since their handlers may call the generator.
  Command([speed](Generator& g) { g.speed = speed; });

  const SpeedControls offered = ControlsFor(speed);
  markers_enabled_ = offered.markers;
  if (offered.manual) {
    for (Bar* t : {&left_frequency_, &right_frequency_}) {
      // Left comes first in the loop, so the right bar copies a maximum that is already updated.
      SetMax(*t, t == &left_frequency_ ? g_.slow_sweep_chunks : left_frequency_.max);
      SetMin(*t, 1);
    }
  }
  SetPosition(left_frequency_, left_frequency_.max);
  SetPosition(right_frequency_, right_frequency_.max);
  // The restart comes last, when speed, bars and markers are all settled.
  Command([](Generator& g) {
    g.direction = directions::holding;
    g.RestartIfRunning();
  });
}

void ControlsModel::SetLevels()
{
  const int stepsPer20dB = low_power_.position;
  const long double left_amplitude = left_on_ ? LevelToAmplitude(left_level_.position, stepsPer20dB) : 0.0L;
  const long double right_amplitude = right_on_ ? LevelToAmplitude(right_level_.position, stepsPer20dB) : 0.0L;
  Command([left_amplitude, right_amplitude](Generator& g) {
    g.left_amplitude = left_amplitude;
    g.right_amplitude = right_amplitude;
  });
  // Enabling a running timer does nothing, so later changes do not postpone it: changes at frames
  // 0 and 30000 settle once, at 44100.
  Enable(level_timer_, true);
}

void ControlsModel::tkbLeftLevelChange()
{
  // The two level handlers call each other, and the test for unequal positions ends the recursion.
  // Both bars run from 0 to 26, so the copied position is never clamped and the two do meet;
  // giving them different ranges would break that.
  if (LevelsMoveTogether(static_cast<out_levels>(channels_)) && left_level_.position != right_level_.position) {
    SetPosition(right_level_, left_level_.position);
    tkbRightLevelChange();
  }
  SetLevels();
}

void ControlsModel::tkbRightLevelChange()
{
  if (LevelsMoveTogether(static_cast<out_levels>(channels_)) && right_level_.position != left_level_.position) {
    SetPosition(left_level_, right_level_.position);
    tkbLeftLevelChange();
  }
  SetLevels();
}

void ControlsModel::chkLeftClick() { SetLevels(); }

void ControlsModel::grpChannelsClick()
{
  const int index = channels_;
  Command([index](Generator& g) {
    if (index >= 0 && index <= static_cast<int>(out_levels::independent))
      g.SetChannels(static_cast<out_levels>(index));
    else
      g.SetChannels(g.out_level);
  });
}

void ControlsModel::TimerTimer()
{
  // Makes the timer fire once per enabling, as AdvanceTo has already armed it for another
  // interval.
  Enable(level_timer_, false);
  Command([](Generator& g) { g.LevelsSettled(); });
}

void ControlsModel::tkbLeftFrequencyChange()
{
  if (moving_for_lock_)
    return;
  Command([](Generator& g) { g.LeftFrequencyChanged(); });
}

void ControlsModel::tkbRightFrequencyChange()
{
  if (moving_for_lock_)
    return;
  Command([](Generator& g) { g.RightFrequencyChanged(); });
}

void ControlsModel::cbLockFreqClick()
{
  Command([locked = lock_](Generator& g) { g.locked_frequencies = locked; });
}

void ControlsModel::cbChirpClick()
{
  // The first tick comes a full interval after the box is ticked, and ticks repeat until it is
  // cleared.
  Enable(chirp_timer_, chirp_on_);
  Command([on = chirp_on_](Generator& g) { g.ChirpSwitched(on); });
}

void ControlsModel::timerChirpTimer()
{
  Command([step = chirp_rate_](Generator& g) { g.ChirpTick(step); });
}
