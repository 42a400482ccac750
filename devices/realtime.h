// Raising the calling thread to realtime priority where the system grants it,
// and saying in one line what came of it. No Qt, no audio library.
#pragma once

#include <string>

enum class RealtimeWay {
  refused,  // the thread keeps its normal priority
  fifo,     // Linux: SCHED_FIFO set by the thread itself (RLIMIT_RTPRIO, or CAP_SYS_NICE)
  rtkit,    // Linux: realtime granted by rtkit over the system D-Bus (SCHED_RR unless it is set otherwise)
  windows,  // Windows: time-critical priority, in the Pro Audio class where there is one
};

struct RealtimeGrant {
  RealtimeWay way = RealtimeWay::refused;
  int priority = 0;  // the realtime priority on Linux, the thread priority on Windows; 0 when refused
  std::string line;  // one English line for --verbose, granted or not

  bool Granted() const { return way != RealtimeWay::refused; }
};

// Promotes the thread that calls it; another thread cannot be promoted this
// way. Never waits long: a D-Bus exchange with rtkit is given up after about
// a second. Where rtkit grants, the process's RLIMIT_RTTIME is lowered to
// rtkit's maximum, as rtkit requires: a realtime thread that then runs that
// long without sleeping gets SIGXCPU.
// QUORVOX_REALTIME=off in the environment refuses, to measure as a desktop
// user without the right would run.
RealtimeGrant PromoteThisThread();
