/*
 * Backs the wake-up with a non-blocking eventfd counter: Signal adds one, Clear reads the sum and
 * thereby zeroes it, and the notifier from Listen fires while the count is above zero, so a wake
 * handler that skips Clear is called again at once.
 */
#include "devices/wake.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

WakeUp::WakeUp() : handle_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp()
{
  if (handle_ >= 0)
    ::close(static_cast<int>(handle_));
}

bool WakeUp::Valid() const { return handle_ >= 0; }

void WakeUp::Signal() const
{
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(static_cast<int>(handle_), &one, sizeof one);  // non-blocking; a full counter still wakes
}

void WakeUp::Clear()
{
  std::uint64_t count;
  [[maybe_unused]] const auto n = ::read(static_cast<int>(handle_), &count, sizeof count);
}

std::unique_ptr<QObject> WakeUp::Listen(std::function<void()> on_wake)
{
  auto notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(handle_), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), std::move(on_wake));
  return notifier;
}
