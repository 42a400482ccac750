// A wake-up for the UI thread that any thread may signal without blocking:
// the device threads tell the UI that headers came back. A signal given
// while one is pending merges with it. Shared by the sessions that use it,
// so a thread left behind by a hung sound system never signals into a
// handle that was closed and reused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

class WakeUp {
public:
  WakeUp();
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

  bool Valid() const;   // false when the system gave no handle
  void Signal() const;  // any thread
  void Clear();         // the UI thread, before it looks at what came back
  // Calls `on_wake` in the calling thread's event loop after each signal;
  // the returned object does so while it lives.
  std::unique_ptr<QObject> Listen(std::function<void()> on_wake);

private:
  std::intptr_t handle_;  // an eventfd, or a Windows event
};
