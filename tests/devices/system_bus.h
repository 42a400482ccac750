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
    ready_ = Start({"/usr/bin/dbus-daemon", "--config-file=" + dir_ + "/bus.conf", "--nofork", "--nosyslog"},
                   "bus.log", "org.freedesktop.DBus");
    // Without --no-debug polkitd says why it stops, e.g. that its user
    // cannot enter its home (a root directory others may not search).
    if (ready_ && daemons == Daemons::rtkit_and_polkit)
      ready_ = Start({"/usr/lib/polkit-1/polkitd"}, "polkit.log", "org.freedesktop.PolicyKit1");
    if (ready_ && daemons != Daemons::none)
      ready_ = Start({"/usr/libexec/rtkit-daemon", "--stderr", "--no-drop-privileges", "--no-chroot", "--no-canary",
                      "--no-limit-resources", "--max-realtime-priority=" + std::to_string(kRtkitMaxPriority),
                      "--rttime-usec-max=" + std::to_string(kRtkitRtTimeUsecMax)},
                     "rtkit.log", "org.freedesktop.RealtimeKit1");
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

  // The daemons' own logs, to say why one did not come up, after how the
  // last one started ended if it did.
  std::string Logs() const
  {
    std::string all = ended_;
    for (const char* name : {"bus.log", "polkit.log", "rtkit.log"}) {
      std::ifstream log(dir_ + "/" + name);
      if (log)
        all += std::string("== ") + name + "\n" + std::string(std::istreambuf_iterator<char>(log), {});
    }
    return all;
  }

 private:
  // Starts a daemon and waits for it to own `name`: false if it has not
  // within 10 s, or has ended first (which is then noted for Logs()).
  bool Start(const std::vector<std::string>& command, const char* log, const std::string& name)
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
    if (pid <= 0)
      return false;
    pids_.push_back(pid);
    return Owned(name, pid);
  }

  // Waits up to 10 s for `name` to have an owner on the bus, and no longer
  // than `daemon` lives.
  bool Owned(const std::string& name, pid_t daemon)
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
      int status = 0;
      if (waitpid(daemon, &status, WNOHANG) == daemon) {
        pids_.pop_back();
        ended_ = "== " + name + "'s daemon ended before it owned the name: " +
                 (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status))) +
                 "\n";
        // As in a root made in a fresh mktemp -d, which no installed system is.
        struct stat root {};
        if (stat("/", &root) == 0 && (root.st_mode & S_IXOTH) == 0) {
          char mode[8];
          std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(root.st_mode & 0777));
          ended_ += std::string("== / has mode ") + mode +
                    ": a daemon that leaves root for a user of its own reaches none of its files\n";
        }
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string dir_;
  std::string address_;
  std::vector<pid_t> pids_;
  std::string ended_;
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
