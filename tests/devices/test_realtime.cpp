// The sample thread's realtime priority: granted as root, refused when turned
// off, and refused promptly with its reasons, or granted by rtkit, in a
// child process that has no right of its own (RLIMIT_RTPRIO 0, CAP_SYS_NICE
// dropped). The tests run as root.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "devices/realtime.h"
#include "tests/devices/system_bus.h"

namespace {

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

struct Outcome {
  RealtimeGrant grant;
  int policy = -1;  // the calling thread's, read back afterwards, reset-on-fork flag included
  int priority = -1;
  long long milliseconds = 0;
  rlim_t rttime_max = 0;  // the process's hard RLIMIT_RTTIME afterwards
};

Outcome Promote()
{
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  outcome.grant = PromoteThisThread();
  outcome.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  outcome.policy = sched_getscheduler(0);
  sched_param param{};
  sched_getparam(0, &param);
  outcome.priority = param.sched_priority;
  rlimit rttime{};
  getrlimit(RLIMIT_RTTIME, &rttime);
  outcome.rttime_max = rttime.rlim_max;
  return outcome;
}

// Promotes a thread of its own, so this one keeps its priority.
Outcome PromoteOnAThread()
{
  Outcome outcome;
  std::thread([&] { outcome = Promote(); }).join();
  return outcome;
}

void DropSysNice()
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  syscall(SYS_capget, &header, data);
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  data[CAP_SYS_NICE / 32].permitted &= ~(1u << (CAP_SYS_NICE % 32));
  syscall(SYS_capset, &header, data);
}

// Promote() in a forked child without any right to realtime of its own,
// the system bus at `bus`; the child's outcome read back through a pipe.
Outcome PromoteWithoutRights(const std::string& bus)
{
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    DropSysNice();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    const Outcome o = Promote();
    std::ostringstream out;
    out << static_cast<int>(o.grant.way) << ' ' << o.grant.priority << ' ' << o.policy << ' ' << o.priority << ' '
        << o.milliseconds << ' ' << o.rttime_max << '\n'
        << o.grant.line;
    const std::string text = out.str();
    (void)!write(pipe_ends[1], text.data(), text.size());
    // Left behind is at most the thread that waits on a silent bus.
    _exit(0);
  }
  close(pipe_ends[1]);
  // A child that hangs is killed after 10 s rather than hanging the suite.
  std::string text;
  char chunk[512];
  bool hung = false;
  for (pollfd ready{pipe_ends[0], POLLIN, 0};;) {
    if (poll(&ready, 1, 10000) != 1) {
      hung = true;
      kill(child, SIGKILL);
      break;
    }
    const ssize_t n = read(pipe_ends[0], chunk, sizeof chunk);
    if (n <= 0)
      break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  if (hung) {
    Outcome o;
    o.milliseconds = 10000;
    o.grant.line = "no answer within 10 s";
    return o;
  }

  Outcome o;
  std::istringstream in(text);
  int way = -1;
  in >> way >> o.grant.priority >> o.policy >> o.priority >> o.milliseconds >> o.rttime_max;
  in.ignore(1);
  std::getline(in, o.grant.line);
  o.grant.way = static_cast<RealtimeWay>(way);
  return o;
}

TEST(Realtime, AsRootTheThreadRunsFifoAndWhatItForksDoesNot)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root";
  Outcome o;
  int child_policy = -1;
  std::thread([&] {
    o = Promote();
    const pid_t child = fork();
    if (child == 0)
      _exit(sched_getscheduler(0));
    int status = 0;
    waitpid(child, &status, 0);
    child_policy = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }).join();

  EXPECT_EQ(o.grant.way, RealtimeWay::fifo);
  EXPECT_EQ(o.grant.line, "the sample thread runs at realtime priority: SCHED_FIFO 10");
  EXPECT_EQ(o.policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
  EXPECT_EQ(o.priority, 10);
  EXPECT_EQ(o.grant.priority, 10);
  EXPECT_EQ(child_policy, SCHED_OTHER);
  // Only the thread that asked.
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(Realtime, TurnedOffRefusesAndLeavesThePriorityAlone)
{
  setenv("QUORVOX_REALTIME", "off", 1);
  const Outcome o = PromoteOnAThread();
  unsetenv("QUORVOX_REALTIME");

  EXPECT_FALSE(o.grant.Granted());
  EXPECT_EQ(o.grant.line, "realtime priority turned off (QUORVOX_REALTIME=off)");
  EXPECT_EQ(o.policy, SCHED_OTHER);
  EXPECT_EQ(o.grant.priority, 0);
}

// Each way the rtkit path can fail says so after the limit's reason, leaves
// the thread as it was, and comes back well within the bound: libdbus's own
// 25 s wait would show here.
TEST(RealtimeRtkit, RefusalsSayWhyAndComePromptly)
{
  const SilentSocket silent;
  const PrivateSystemBus bus_alone(PrivateSystemBus::Daemons::none);
  const PrivateSystemBus no_polkit(PrivateSystemBus::Daemons::rtkit);
  ASSERT_TRUE(bus_alone.Ready()) << bus_alone.Logs();
  ASSERT_TRUE(no_polkit.Ready()) << no_polkit.Logs();

  struct Case {
    const char* what;
    std::string bus;
    std::string reason;
  };
  const Case cases[] = {
      {"no bus", "unix:path=/nonexistent/quorvox-bus", "there is no system bus (Failed to connect to socket"},
      {"a bus that never answers", silent.Address(), "the system bus did not answer"},
      {"a bus without rtkit", bus_alone.Address(), "rtkit is not running"},
      {"rtkit without polkit to ask", no_polkit.Address(), "rtkit refused ("},
  };
  for (const Case& c : cases) {
    const Outcome o = PromoteWithoutRights(c.bus);
    EXPECT_EQ(o.grant.way, RealtimeWay::refused) << c.what;
    EXPECT_EQ(o.grant.line.rfind("the sample thread runs at normal priority: RLIMIT_RTPRIO is 0 and " + c.reason, 0), 0u)
        << c.what << ": " << o.grant.line;
    EXPECT_EQ(o.policy, SCHED_OTHER) << c.what;
    EXPECT_LT(o.milliseconds, 3000) << c.what;
  }
}

// rtkit's own caps are read, not assumed: its priority cap (7, under the
// 10 asked) is what the thread gets, and its RLIMIT_RTTIME maximum is set.
// polkit allows uid 0 every action, so the child, root without CAP_SYS_NICE,
// is granted without a session; a desktop user is granted by its active one.
TEST(RealtimeRtkit, GrantsWithinItsCaps)
{
  // A root made by a fresh `mktemp -d` (0700), as no installed system has:
  // polkitd, which leaves root for a user of its own, cannot start there.
  struct stat root {};
  if (stat("/", &root) == 0 && (root.st_mode & S_IXOTH) == 0)
    GTEST_SKIP() << "/ is closed to other users here, so polkitd cannot start";
  const PrivateSystemBus bus(PrivateSystemBus::Daemons::rtkit_and_polkit);
  ASSERT_TRUE(bus.Ready()) << bus.Logs();

  const Outcome o = PromoteWithoutRights(bus.Address());
  EXPECT_EQ(o.grant.way, RealtimeWay::rtkit) << o.grant.line << "\n" << bus.Logs();
  EXPECT_EQ(o.grant.line, "the sample thread runs at realtime priority: SCHED_RR 7, granted by rtkit");
  EXPECT_EQ(o.policy & ~SCHED_RESET_ON_FORK, SCHED_RR);
  EXPECT_EQ(o.priority, PrivateSystemBus::kRtkitMaxPriority);
  EXPECT_EQ(o.grant.priority, PrivateSystemBus::kRtkitMaxPriority);
  EXPECT_EQ(o.rttime_max, static_cast<rlim_t>(PrivateSystemBus::kRtkitRtTimeUsecMax));
}

}  // namespace
