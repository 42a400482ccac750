#include "platform/timer.h"

#include <QTimer>

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
  // The coarse default fires up to 5 % early; the level and chirp timers count seconds.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &TTimer::Timer);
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

void TTimer::Restart()
{
  timer_->stop();
  if (enabled_ && interval_ > 0)
    timer_->start(interval_);
}
