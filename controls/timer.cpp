#include "controls/timer.h"

#include <QTimer>

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
  // The coarse default fires up to 5 % early; the level and chirp timers count seconds.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &TTimer::Timer);
}

TTimer::~TTimer()
{
  if (clock_)
    clock_->Left(*this);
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
    clock_->Left(*this);
  clock_ = clock;
  Restart();
}

void TTimer::Restart()
{
  timer_->stop();
  const bool runs = enabled_ && interval_ > 0;
  if (clock_) {
    if (runs)
      clock_->Armed(*this);
    else
      clock_->Disarmed(*this);
  } else if (runs) {
    timer_->start(interval_);
  }
}
