/*
 * Sets up a ControlsModel from render settings with no window, and stands in for its two timers
 * with due times counted in frames of audio. StartWith creates the model's form, applies the
 * settings and presses Start; the model switches timers through ShowTimer. The caller then moves
 * time on with AdvanceTo, which calls back into the model, and can ask UntilNextDue how far the
 * next firing lies.
 */
#include "engine/frame_clock_controls.h"

#include <algorithm>

using controls::Bar;
using controls::Box;
using controls::Clock;
using controls::Edit;
using controls::Group;

namespace {

constexpr std::int64_t kTimerFrames = 44100;  // the timers' 1000 ms, in frames

}  // namespace

FrameClockControls::FrameClockControls(ControlsModel::Send send, const Engine& engine,
                                       std::function<void(const std::string&)> say)
    : say_(std::move(say)), model_(*this, std::move(send), engine)
{
}

void FrameClockControls::StartWith(const RenderSettings& s)
{
  model_.FormCreate();
  if (s.seed)
    model_.SeedNoise(*s.seed);
  Apply(s);
  model_.btnStartClick();
}

void FrameClockControls::Apply(const RenderSettings& s)
{
  ControlsModel& m = model_;
  m.Select(Group::channels, s.channels);
  m.Select(Group::range, s.range);
  // Optional settings are tested for presence, not value, so a 0 that was given is still passed
  // on.
  if (s.f1)
    m.Type(Edit::f1, *s.f1);
  if (s.f2)
    m.Type(Edit::f2, *s.f2);
  m.Select(Group::mode, s.mode);
  m.Select(Group::speed, s.speed);
  if (s.markers)
    m.Toggle(Box::markers);
  if (s.db_steps)
    m.Move(Bar::low_power, *s.db_steps);
  if (s.left_level)
    m.Move(Bar::left_level, *s.left_level);
  if (s.right_level)
    m.Move(Bar::right_level, *s.right_level);
  if (s.left_off)
    m.Toggle(Box::left);
  if (s.right_off)
    m.Toggle(Box::right);
  // Comes before the manual bars move, because the lock can make one bar move the other.
  if (s.unlock)
    m.Toggle(Box::lock);
  if (s.manual_left)
    m.Move(Bar::left_frequency, *s.manual_left);
  if (s.manual_right)
    m.Move(Bar::right_frequency, *s.manual_right);
  if (s.chirp) {
    // The rate is in place before the chirp is switched on.
    m.SetChirpRate(*s.chirp);
    m.Toggle(Box::chirp);
  }
}

void FrameClockControls::ShowTimer(Clock clock, bool enabled)
{
  Timer& timer = timers_[static_cast<int>(clock)];
  if (enabled == timer.enabled)
    return;  // an enabled timer keeps its interval running
  timer.enabled = enabled;
  if (enabled) {
    // Inside a handler now_ is the firing timer's due time, so a timer enabled there gets a full
    // interval from that frame.
    timer.due = now_ + kTimerFrames;
    timer.armed = ++armings_;
  }
}

void FrameClockControls::AdvanceTo(std::int64_t frames)
{
  for (;;) {
    Timer* next = nullptr;
    for (Timer& t : timers_)
      if (t.enabled && t.due <= frames &&
          (!next || t.due < next->due || (t.due == next->due && t.armed < next->armed)))
        next = &t;
    if (!next)
      break;
    // Time steps through each due frame: going from 0 to 100000 with a timer due at 44100 fires at
    // 44100 and 88200, and leaves it due at 132300.
    now_ = std::max(now_, next->due);
    // Armed for its next interval before the handler runs, which may disable it.
    next->due += kTimerFrames;
    next->armed = ++armings_;
    // Slot 0 must be the level clock, as ShowTimer indexes by the enum's value.
    model_.TimerFired(next == &timers_[0] ? Clock::level : Clock::chirp);
  }
  now_ = std::max(now_, frames);
}

std::int64_t FrameClockControls::UntilNextDue() const
{
  // Free to mean "none", since due times are never negative.
  std::int64_t due = -1;
  for (const Timer& t : timers_)
    if (t.enabled && (due < 0 || t.due < due))
      due = t.due;
  return due < 0 ? -1 : std::max<std::int64_t>(due - now_, 0);
}
