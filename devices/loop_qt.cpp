/*
 * Hears wake-ups through Qt: each watch owns a notifier on the wake-up's handle, and both its
 * handler and its later calls are tied to that notifier, so destroying the watch ends them
 * together. The loop object keeps no state; once installed, it is what EventLoop::OfThisThread
 * gives a thread that has no loop set.
 */
#include "devices/loop_qt.h"

#include <QMetaObject>
#include <QObject>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#include <windows.h>
#else
#include <QSocketNotifier>
#endif

#include "devices/event_loop.h"
#include "devices/wake.h"

namespace {

class QtWatch final : public EventLoop::Watch {
public:
#ifdef Q_OS_WIN
  QtWatch(const WakeUp& wake, std::function<void()> on_wake) : notifier_(reinterpret_cast<HANDLE>(wake.Handle()))
  {
    QObject::connect(&notifier_, &QWinEventNotifier::activated, &notifier_, std::move(on_wake));
  }
#else
  QtWatch(const WakeUp& wake, std::function<void()> on_wake)
      : notifier_(static_cast<qintptr>(wake.Handle()), QSocketNotifier::Read)
  {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, std::move(on_wake));
  }
#endif

  // Queued on the notifier: dropped with it, as the watch promises.
  void Later(std::function<void()> call) override
  {
    QMetaObject::invokeMethod(&notifier_, std::move(call), Qt::QueuedConnection);
  }

private:
#ifdef Q_OS_WIN
  QWinEventNotifier notifier_;
#else
  QSocketNotifier notifier_;
#endif
};

class QtLoop final : public EventLoop {
public:
  std::unique_ptr<Watch> Listen(const WakeUp& wake, std::function<void()> on_wake) override
  {
    return std::make_unique<QtWatch>(wake, std::move(on_wake));
  }
};

}  // namespace

void UseQtLoopWhereNoneRuns()
{
  static QtLoop loop;
  // A local static is initialised once even if several threads arrive together, so only the first
  // call stores the fallback.
  static const bool installed = (EventLoop::SetFallback(&loop), true);
  (void)installed;
}
