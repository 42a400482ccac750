// Linux: SCHED_FIFO set by the thread itself where RLIMIT_RTPRIO or
// CAP_SYS_NICE allows it, otherwise asked of rtkit.
#include "devices/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "devices/rtkit.h"

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000  // Linux 2.6.32's flag, where the C library does not name it
#endif

namespace {

// 10: under rtkit's default cap (20), so either way gives the same priority,
// above ordinary desktop programs' threads and far under the kernel's
// interrupt threads (50), which the sound card's own work needs first.
constexpr int kPriority = 10;

constexpr std::chrono::milliseconds kRtkitBound{1000};

// A child forked from the thread (none is today) starts at normal priority
// rather than inheriting realtime. Older kernels refuse the flag: go without.
int SetFifo(int priority)
{
  sched_param param{};
  param.sched_priority = priority;
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
  if (error != EINVAL)
    return error;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Said as the kernel now has it: rtkit picks the policy (SCHED_RR unless
// told otherwise) and may lower the priority to its cap.
RealtimeGrant Granted(RealtimeWay way, std::string_view by)
{
  sched_param param{};
  const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  sched_getparam(0, &param);
  const std::string name = policy == SCHED_FIFO ? "SCHED_FIFO"
                           : policy == SCHED_RR ? "SCHED_RR"
                                                : "scheduling policy " + std::to_string(policy);
  return {way, param.sched_priority,
          "the sample thread runs at realtime priority: " + name + " " + std::to_string(param.sched_priority) +
              std::string(by)};
}

RealtimeGrant Refused(std::string line) { return {RealtimeWay::refused, 0, std::move(line)}; }

}  // namespace

RealtimeGrant PromoteThisThread()
{
  if (const char* setting = std::getenv("QUORVOX_REALTIME"); setting && std::string_view(setting) == "off")
    return Refused("realtime priority turned off (QUORVOX_REALTIME=off)");

  // The soft limit may be raised as far as the hard one without any right.
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
    limit = {0, 0};
  if (limit.rlim_cur < static_cast<rlim_t>(kPriority) && limit.rlim_max > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = std::min(limit.rlim_max, static_cast<rlim_t>(kPriority));
    if (setrlimit(RLIMIT_RTPRIO, &raised) == 0)
      limit = raised;
  }

  // CAP_SYS_NICE passes over the limit, so the full priority is tried first.
  int error = SetFifo(kPriority);
  if (error == 0)
    return Granted(RealtimeWay::fifo, "");
  const int allowed = static_cast<int>(std::min(limit.rlim_cur, static_cast<rlim_t>(kPriority)));
  if (error == EPERM && allowed > 0 && allowed < kPriority) {
    error = SetFifo(allowed);
    if (error == 0)
      return Granted(RealtimeWay::fifo, "");
  }
  const std::string own = allowed == 0 ? "RLIMIT_RTPRIO is 0"
                                       : "SCHED_FIFO " + std::to_string(allowed) + " was refused (" + std::strerror(error) + ")";

  const RtkitAnswer rtkit = AskRtkitForRealtime(gettid(), kPriority, kRtkitBound);
  if (rtkit.granted)
    return Granted(RealtimeWay::rtkit, ", granted by rtkit");
  return Refused("the sample thread runs at normal priority: " + own + " and " + rtkit.reason);
}
