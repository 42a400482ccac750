// A non-visual interval timer, 1000 ms and disabled unless set otherwise.
// Setting Enabled to the value it has does nothing; enabling starts a full
// interval, and Timer is raised every interval until it is disabled. A new
// interval restarts a running timer. Interval 0 keeps it from firing.
#pragma once

#include <QObject>

class QTimer;

class TTimer : public QObject {
  Q_OBJECT

public:
  explicit TTimer(QObject* parent = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int ms);

signals:
  void Timer();

private:
  void Restart();

  QTimer* timer_;
  bool enabled_ = false;
  int interval_ = 1000;
};
