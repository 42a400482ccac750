// A private system D-Bus for the tests, with rtkit and polkit on it where
// asked, each daemon started here and stopped by its PID. Needs root (the
// daemons run as on a desktop, as root) and the packages dbus-daemon,
// dbus-bin, rtkit and polkitd.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class PrivateSystemBus {
 public:
  enum class Daemons { none, rtkit, rtkit_and_polkit };

  // rtkit with caps of its own (not its defaults), so that a client that
  // reads them can be told from one that assumes them.
  static constexpr int kRtkitMaxPriority = 7;
  static constexpr long long kRtkitRtTimeUsecMax = 150000;

  explicit PrivateSystemBus(Daemons daemons)
  {
    char pattern[] = "/tmp/quorvox-bus.XXXXXX";
    dir_ = mkdtemp(pattern);
    // polkitd leaves root for a user of its own and must still reach the bus.
    chmod(dir_.c_str(), 0755);
    address_ = "unix:path=" + dir_ + "/bus";
    std::ofstream(dir_ + "/bus.conf") << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>)" << address_ << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
    Start({"/usr/bin/dbus-daemon", "--config-file=" + dir_ + "/bus.conf", "--nofork", "--nosyslog"}, "bus.log");
    ready_ = Owned("org.freedesktop.DBus");
    if (ready_ && daemons == Daemons::rtkit_and_polkit) {
      Start({"/usr/lib/polkit-1/polkitd", "--no-debug"}, "polkit.log");
      ready_ = Owned("org.freedesktop.PolicyKit1");
    }
    if (ready_ && daemons != Daemons::none) {
      Start({"/usr/libexec/rtkit-daemon", "--stderr", "--no-drop-privileges", "--no-chroot", "--no-canary",
             "--no-limit-resources", "--max-realtime-priority=" + std::to_string(kRtkitMaxPriority),
             "--rttime-usec-max=" + std::to_string(kRtkitRtTimeUsecMax)},
            "rtkit.log");
      ready_ = Owned("org.freedesktop.RealtimeKit1");
    }
    if (ready_ && daemons == Daemons::rtkit_and_polkit)
      AskPolkitOnce();
  }

  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  ~PrivateSystemBus()
  {
    for (auto pid = pids_.rbegin(); pid != pids_.rend(); ++pid) {
      kill(*pid, SIGTERM);
      waitpid(*pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Whether every daemon asked for holds its name on the bus.
  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }

  // The daemons' own logs, to say why one did not come up.
  std::string Logs() const
  {
    std::string all;
    for (const char* name : {"bus.log", "polkit.log", "rtkit.log"}) {
      std::ifstream log(dir_ + "/" + name);
      if (log)
        all += std::string("== ") + name + "\n" + std::string(std::istreambuf_iterator<char>(log), {});
    }
    return all;
  }

 private:
  void Start(const std::vector<std::string>& command, const char* log)
  {
    const std::string log_path = dir_ + "/" + log;
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
      const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv;
      for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
      _exit(127);
    }
    if (pid > 0)
      pids_.push_back(pid);
  }

  // A polkit just started reads its rules at its first check, which can take
  // longer than a client's bounded wait on a cold, busy machine; a desktop's
  // polkit has been asked long before. Ask it once, as a desktop has, and
  // wait up to 10 s for its answer, whatever it is.
  void AskPolkitOnce() const
  {
    const std::string ask = "DBUS_SYSTEM_BUS_ADDRESS=" + address_ +
                            " timeout 10 pkcheck --action-id org.freedesktop.RealtimeKit1.acquire-real-time"
                            " --process " + std::to_string(getpid()) + " >/dev/null 2>&1";
    [[maybe_unused]] const int answered = std::system(ask.c_str());
  }

  // Waits up to 10 s for `name` to have an owner on the bus.
  bool Owned(const std::string& name) const
  {
    const std::string ask = "dbus-send --bus=" + address_ +
                            " --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus"
                            " org.freedesktop.DBus.NameHasOwner string:" + name + " 2>/dev/null";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (FILE* reply = popen(ask.c_str(), "r")) {
        char text[64] = {};
        const size_t read = std::fread(text, 1, sizeof text - 1, reply);
        pclose(reply);
        if (std::string(text, read).find("true") != std::string::npos)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string dir_;
  std::string address_;
  std::vector<pid_t> pids_;
  bool ready_ = false;
};

// A socket that takes connections into its backlog and never answers: a
// system bus that has hung.
class SilentSocket {
 public:
  SilentSocket()
  {
    char pattern[] = "/tmp/quorvox-silent.XXXXXX";
    dir_ = mkdtemp(pattern);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string path = dir_ + "/bus";
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where);
    listen(fd_, 4);
    address_ = "unix:path=" + path;
  }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  ~SilentSocket()
  {
    close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& Address() const { return address_; }

 private:
  std::string dir_;
  std::string address_;
  int fd_ = -1;
};
