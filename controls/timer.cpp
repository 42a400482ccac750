/*
 * Raises Timer from a QTimer or from a clock moved by hand. Changes of state, interval or clock
 * all go through Restart, which arms the source in use. Clock and timers point at each other, so
 * each destructor undoes the link.
 */
#include "controls/timer.h"

#include <QTimer>

#include <algorithm>

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
  // The coarse default fires up to 5 % early; the level and chirp timers count seconds.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &TTimer::Timer);
}

TTimer::~TTimer()
{
  if (clock_)
    std::erase(clock_->timers_, this);
}

void TTimer::SetEnabled(bool enabled)
{
  if (enabled == enabled_)
    return;  // QTimer::start would restart a running interval
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(int ms)
{
  if (ms == interval_)
    return;
  interval_ = ms;
  Restart();
}

void TTimer::RunOn(TimerClock* clock)
{
  if (clock == clock_)
    return;
  if (clock_)
    std::erase(clock_->timers_, this);
  clock_ = clock;
  if (clock_)
    clock_->timers_.push_back(this);
  Restart();
}

void TTimer::Restart()
{
  // Stopped even when a clock takes over, or both sources would raise Timer.
  timer_->stop();
  if (!enabled_ || interval_ <= 0)
    return;
  if (clock_) {
    due_ = clock_->now_ + clock_->TicksFor(interval_);
    armed_ = ++clock_->armings_;
  } else {
    timer_->start(interval_);
  }
}

TimerClock::~TimerClock()
{
  // RunOn(nullptr) erases from timers_, so the loop walks a copy.
  const std::vector<TTimer*> timers = timers_;
  for (TTimer* t : timers)
    t->RunOn(nullptr);
}

std::int64_t TimerClock::TicksFor(int ms) const
{
  // At 44100 ticks per second, 1 ms is 44.1 ticks: (44100 + 999) / 1000 gives 45.
  return (static_cast<std::int64_t>(ms) * ticks_per_second_ + 999) / 1000;
}

TTimer* TimerClock::NextDueBy(std::int64_t ticks) const
{
  TTimer* next = nullptr;
  for (TTimer* t : timers_) {
    if (!t->enabled_ || t->interval_ <= 0 || t->due_ > ticks)
      continue;
    if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->armed_ < next->armed_))
      next = t;
  }
  return next;
}

std::int64_t TimerClock::UntilNextDue() const
{
  const TTimer* next = NextDueBy(INT64_MAX);
  return next ? std::max<std::int64_t>(next->due_ - now_, 0) : -1;
}

void TimerClock::AdvanceTo(std::int64_t ticks)
{
  // Searched afresh each round, as a handler may add, remove or re-time timers. With a 10-tick
  // interval, a timer due at 10 fires at 10, 20 and 30 on AdvanceTo(35).
  while (TTimer* t = NextDueBy(ticks)) {
    now_ = std::max(now_, t->due_);
    // Armed for its next interval before the handler runs, which may disable
    // or re-time it.
    t->due_ += TicksFor(t->interval_);
    t->armed_ = ++armings_;
    emit t->Timer();
  }
  now_ = std::max(now_, ticks);
}
