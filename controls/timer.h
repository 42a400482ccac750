// A non-visual interval timer, 1000 ms and disabled unless set otherwise.
// Setting Enabled to the value it has does nothing; enabling starts a full
// interval, and Timer is raised every interval until it is disabled. A new
// interval restarts a running timer. Interval 0 keeps it from firing.
//
// It runs on the wall clock unless put on a TimerClock, an outside clock
// that moves only when its owner moves it.
#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QTimer;
class TimerClock;

class TTimer : public QObject {
  Q_OBJECT

public:
  explicit TTimer(QObject* parent = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int ms);

  // From now on runs on `clock` (null: the wall clock again). An enabled
  // timer starts a full interval on its new clock.
  void RunOn(TimerClock* clock);

signals:
  void Timer();

private:
  friend class TimerClock;
  void Restart();

  QTimer* timer_;
  bool enabled_ = false;
  int interval_ = 1000;
  TimerClock* clock_ = nullptr;
  std::int64_t due_ = 0;     // in clock_'s ticks
  std::uint64_t armed_ = 0;  // when it was armed on clock_: breaks ties of due_
};

// Time in whole ticks of the owner's choosing that passes only through
// AdvanceTo: a render runs the window's timers on the audio it has made
// (ticks are frames), so a timer fires where a listener would have heard it.
class TimerClock {
public:
  explicit TimerClock(std::int64_t ticks_per_second) : ticks_per_second_(ticks_per_second) {}
  ~TimerClock();  // its timers go back to the wall clock
  TimerClock(const TimerClock&) = delete;
  TimerClock& operator=(const TimerClock&) = delete;

  std::int64_t Now() const { return now_; }
  // Ticks from now until the earliest enabled timer is due; -1 when none is.
  std::int64_t UntilNextDue() const;
  // Moves the clock on to `ticks`, raising every timer whose due time it
  // passes, in the order they fall due (a timer due at `ticks` included).
  // Each Timer handler runs with Now() at that timer's due time.
  void AdvanceTo(std::int64_t ticks);

private:
  friend class TTimer;
  std::int64_t TicksFor(int ms) const;  // rounded up: never fires early
  TTimer* NextDueBy(std::int64_t ticks) const;

  std::int64_t ticks_per_second_;
  std::int64_t now_ = 0;
  std::uint64_t armings_ = 0;
  std::vector<TTimer*> timers_;
};
