#include "devices/wake.h"

#include <windows.h>

// An auto-reset event: the loop's wait resets it, so Clear has nothing to do.
WakeUp::WakeUp() : handle_(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, FALSE, FALSE, nullptr))) {}

WakeUp::~WakeUp()
{
  if (handle_)
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool WakeUp::Valid() const { return handle_ != 0; }

void WakeUp::Signal() const { ::SetEvent(reinterpret_cast<HANDLE>(handle_)); }

void WakeUp::Clear() {}

int WakeUp::WaitAny(const std::vector<const WakeUp*>& wakes, int ms)
{
  // At most MAXIMUM_WAIT_OBJECTS (64); a loop watches a handful.
  std::vector<HANDLE> handles(wakes.size());
  for (std::size_t i = 0; i < wakes.size(); ++i)
    handles[i] = reinterpret_cast<HANDLE>(wakes[i]->handle_);
  const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                           ms < 0 ? INFINITE : static_cast<DWORD>(ms));
  const DWORD index = r - WAIT_OBJECT_0;  // a time-out or a failure lands far past the end
  return index < handles.size() ? static_cast<int>(index) : -1;
}
