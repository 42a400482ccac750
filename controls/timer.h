// A non-visual interval timer, 1000 ms and disabled unless set otherwise.
// Setting Enabled to the value it has does nothing; enabling starts a full
// interval, and Timer is raised every interval until it is disabled. A new
// interval restarts a running timer. Interval 0 keeps it from firing.
//
// It runs on the wall clock unless put on a TimerClock, an outside clock
// that raises Timer itself when it is due.
#pragma once

#include <QObject>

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
  void Restart();

  QTimer* timer_;
  bool enabled_ = false;
  int interval_ = 1000;
  TimerClock* clock_ = nullptr;
};

// What a timer tells the outside clock it runs on.
class TimerClock {
public:
  virtual void Armed(TTimer& timer) = 0;     // a full interval starts now
  virtual void Disarmed(TTimer& timer) = 0;  // it fires no more until armed again
  virtual void Left(TTimer& timer) = 0;      // it runs elsewhere, or is gone

protected:
  ~TimerClock() = default;
};
