/*
 * Carries device notes into Qt's event queue, each copied into an event of one registered type.
 */
#include "devices/waveout_event.h"

#include <QCoreApplication>

#include "devices/loop_qt.h"

QEvent::Type WaveOutEvent::EventType()
{
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

WaveOutEvent::WaveOutEvent(const WaveOutNote& note)
    : QEvent(EventType()), message(note.message), device(note.device), header(note.header), error(note.error)
{
}

QtWaveOutTarget::QtWaveOutTarget(QObject* parent) : QObject(parent) { UseQtLoopWhereNoneRuns(); }

void QtWaveOutTarget::Post(const WaveOutNote& note)
{
  // Qt owns the event from here and deletes it after delivery; any thread may post.
  QCoreApplication::postEvent(this, new WaveOutEvent(note));
}
