/*
 * Wakes a polling thread through an eventfd, whose kernel counter adds up signals until one read
 * takes them all.
 */
#include "devices/wake.h"

#include <poll.h>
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
  // One read returns the whole count and zeroes it, so three signals need one Clear; with none
  // pending it fails at once.
  std::uint64_t count;
  [[maybe_unused]] const auto n = ::read(static_cast<int>(handle_), &count, sizeof count);
}

int WakeUp::WaitAny(const std::vector<const WakeUp*>& wakes, int ms)
{
  std::vector<pollfd> fds(wakes.size());
  for (std::size_t i = 0; i < wakes.size(); ++i)
    fds[i] = {static_cast<int>(wakes[i]->handle_), POLLIN, 0};
  const int n = ::poll(fds.data(), fds.size(), ms < 0 ? -1 : ms);
  if (n <= 0)
    return -1;  // time-out, or a signal: the caller looks at its clock again
  // Error events count too; the lowest index wins when several are signalled.
  for (std::size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents)
      return static_cast<int>(i);
  return -1;
}
