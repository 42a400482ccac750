/*
 * Lets any thread wake the one that called Listen: Signal sets a kernel event, and that thread's
 * Qt event loop then runs the callback.
 */
#include "devices/wake.h"

#include <QWinEventNotifier>

#include <windows.h>

// An auto-reset event: the notifier's wait resets it, so Clear has nothing to do.
WakeUp::WakeUp() : handle_(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, FALSE, FALSE, nullptr))) {}

WakeUp::~WakeUp()
{
  if (handle_)
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool WakeUp::Valid() const { return handle_ != 0; }

void WakeUp::Signal() const { ::SetEvent(reinterpret_cast<HANDLE>(handle_)); }

void WakeUp::Clear() {}

std::unique_ptr<QObject> WakeUp::Listen(std::function<void()> on_wake)
{
  auto notifier = std::make_unique<QWinEventNotifier>(reinterpret_cast<HANDLE>(handle_));
  // The notifier is also the context object, so destroying it ends the callbacks.
  QObject::connect(notifier.get(), &QWinEventNotifier::activated, notifier.get(), std::move(on_wake));
  return notifier;
}
