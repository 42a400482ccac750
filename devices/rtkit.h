// Asking rtkit (org.freedesktop.RealtimeKit1, on the system D-Bus) to make a
// thread of this process realtime. libdbus-1 is loaded on the first request,
// so a program that never asks does not map it; without it rtkit is just not
// reachable. Linux only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

struct RtkitAnswer {
  bool granted = false;
  int priority = 0;    // the priority asked of it: the one wanted, or rtkit's cap if lower
  std::string reason;  // why not, as a clause: "rtkit is not running"
};

// Reads rtkit's caps, lowers RLIMIT_RTTIME to its maximum (rtkit refuses a
// process without that limit) and asks for `priority` for thread `tid`.
// Every exchange together takes at most `bound`.
RtkitAnswer AskRtkitForRealtime(pid_t tid, int priority, std::chrono::milliseconds bound);
