/*
 * Turns the code of a failed open into one line of advice. Codes that tell the cause by themselves
 * are answered at once; for the rest the machine is looked at: a socket in place means a server
 * that did not answer, and without one the advice depends on which server program is on PATH. Only
 * the environment and the file system are read; no server is contacted.
 */
#include "devices/no_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* kHint = "no sound output opened: ";
constexpr const char* kListing = "; 'quorvox --list-devices' lists the outputs Quorvox sees";

bool OnPath(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path && *path ? path : "/usr/bin:/bin");
  // Empty entries, which a shell takes as the current folder, are skipped.
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
      return true;
  return false;
}

bool IsSocket(const std::string& path)
{
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The session's PulseAudio socket, as a client looks for it, or "".
std::string PulseSocket()
{
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
    const std::string s = server;
    if (s.rfind("unix:", 0) == 0)
      return s.substr(5);
    // Another form, such as tcp:host, names no socket file, so NoOutputHint goes on to
    // StartServer.
    return s.front() == '/' ? s : std::string();
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) + "/pulse/native" : std::string();
}

// How to start the sound server the machine has installed.
std::string StartServer()
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // systemctl --user talks to the user's systemd manager through this socket; where it is missing,
  // the advice names the programs to start instead.
  const bool user_manager = runtime && *runtime && IsSocket(std::string(runtime) + "/systemd/private");
  if (OnPath("pipewire-pulse"))
    return user_manager ? "no sound server answers: 'systemctl --user start pipewire-pulse' starts PipeWire's"
                        : "no sound server answers: start PipeWire's as this user ('pipewire', 'wireplumber' "
                          "and 'pipewire-pulse')";
  // Reached only without pipewire-pulse, so PipeWire wins where both are installed.
  if (OnPath("pulseaudio"))
    return "no sound server answers: 'pulseaudio --start --exit-idle-time=-1' starts PulseAudio's";
  return "no sound server answers and none is installed: the packages pipewire-pulse and wireplumber, or "
         "pulseaudio, hold one";
}

}  // namespace

std::string NoOutputHint(MMRESULT code)
{
  if (code == MMSYSERR_NOTENABLED)
    return std::string(kHint) + "the sound server did not answer (frozen, or the machine far too busy)" + kListing;
  if (code == WAVERR_BADFORMAT)
    return std::string(kHint) + "the output plays neither 44100 Hz nor a rate Quorvox converts to" + kListing;
  if (code == MMSYSERR_BADDEVICEID || code == MMSYSERR_ALLOCATED)
    return std::string(kHint) + "the output chosen is gone or taken" + kListing;
  const std::string socket = PulseSocket();
  if (!socket.empty() && IsSocket(socket))
    return std::string(kHint) + "the sound server at " + socket + " did not answer" + kListing;
  return std::string(kHint) + StartServer() + kListing;
}
