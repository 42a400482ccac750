/*
 * Points the signals that would end the process at a handler that unlinks one path, then lets the
 * same signal end it. The constructor saves each handler it replaces and the destructor puts those
 * back. The path is static and shared by the whole process, so only one object with a path can be
 * live at a time.
 */
#include "wavfile/remove_on_signal.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kMaxSignal = 64;

// Every signal whose default action ends the process.
bool Terminates(int signal)
{
  switch (signal) {
  case SIGKILL: case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGCONT: case SIGCHLD:
  case SIGURG: case SIGWINCH:
    return false;
  default:
    return signal <= SIGRTMAX;
  }
}

char g_path[4096] = {};  // a handler can reach only what is static

void Handle(int signal)
{
  if (g_path[0])
    ::unlink(g_path);
  // The signal is blocked while its handler runs, so the raised one stays pending and takes the
  // default action once Handle returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

struct RemoveOnSignal::Saved {
  struct sigaction old[kMaxSignal + 1] {};
  bool caught[kMaxSignal + 1] = {};
};

RemoveOnSignal::RemoveOnSignal(const std::string& path)
{
  if (path.empty())
    return;
  saved_ = std::make_unique<Saved>();
  std::strncpy(g_path, path.c_str(), sizeof(g_path) - 1);
  struct sigaction sa {};
  sa.sa_handler = &Handle;
  sigemptyset(&sa.sa_mask);
  for (int signal = 1; signal <= kMaxSignal; ++signal) {
    struct sigaction old {};
    if (!Terminates(signal) || sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    if (sigaction(signal, &sa, &saved_->old[signal]) == 0)
      saved_->caught[signal] = true;
  }
}

RemoveOnSignal::~RemoveOnSignal()
{
  if (!saved_)
    return;
  for (int signal = 1; signal <= kMaxSignal; ++signal)
    if (saved_->caught[signal])
      sigaction(signal, &saved_->old[signal], nullptr);
  // Cleared last, so a signal still caught during the loop finds the path.
  g_path[0] = '\0';
}
