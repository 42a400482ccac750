// Device notifications through Qt's event loop: a target that posts each
// note to itself as an event, so it arrives in the loop of the object's
// thread. For windows, tests and tools that live in a Qt event loop.
#pragma once

#include <QEvent>
#include <QObject>

#include "devices/waveout.h"

class WaveOutEvent : public QEvent {
public:
  static QEvent::Type EventType();  // registered once
  explicit WaveOutEvent(const WaveOutNote& note);
  unsigned message;
  HWAVEOUT device;
  WAVEHDR* header;
  MMRESULT error;

  WaveOutNote Note() const { return {message, device, header, error}; }
};

// Also makes Qt's loop the devices' loop on every thread with none of its
// own (devices/loop_qt.h): whoever hears notes through Qt waits through it.
class QtWaveOutTarget : public QObject, public WaveOutTarget {
public:
  explicit QtWaveOutTarget(QObject* parent = nullptr);
  void Post(const WaveOutNote& note) override;
};
