// Program entry: reads the command line, then renders to a file, plays on a
// sound device, lists the output devices or prints a text, all without Qt;
// or opens the window, whose module brings Qt along only then.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "cli/play.h"
#include "cli/file_render.h"
#include "cli/signal_play.h"
#include "cli/window_loader.h"
#include "devices/sound_module.h"
#include "devices/sound_systems.h"
#include "engine/signal_render.h"
#include "synth/types.h"
#include "wavfile/stream_target.h"
#ifdef _WIN32
#include "cli/windows/console_win.h"
#include "cli/windows/window_program_win.h"
#else
#include "window_module_sum.h"  // written at build time (cmake/module_sum.cpp)
#endif

#if defined(__SANITIZE_ADDRESS__)
// RtAudio 5.2 leaks a PulseAudio reply each time it lists the server's
// devices; the sanitizer build lets that one off.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libpulse.so\n";
}
// Quietly: the listing's stderr stays empty.
extern "C" const char* __lsan_default_options()
{
  return "print_suppressions=0";
}
#endif

namespace {

void Say(const std::string& line)
{
  std::fprintf(stderr, "quorvox: %s\n", Printable(line).c_str());
}

#ifdef _WIN32
bool OpenStandardDescriptors(Action action)
{
#ifndef QUORVOX_CONSOLE_PROGRAM
  if (action != Action::window)
    UseParentConsole();
#else
  static_cast<void>(action);
#endif
  const bool stdout_closed = ::_get_osfhandle(1) == -1;
  OpenStandardHandles();
  return stdout_closed;
}

bool StderrIsTerminal() { return IsConsole(2); }
#else
// A descriptor 0, 1 or 2 left closed by the caller would go to the next file
// opened, and the messages meant for stderr into it: each gets /dev/null.
// True when standard output was closed: what was asked for cannot be written.
bool OpenStandardDescriptors()
{
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      stdout_closed = stdout_closed || fd == STDOUT_FILENO;
      if (::open("/dev/null", O_RDWR) < 0)
        std::_Exit(kExitFailed);
    }
  return stdout_closed;
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO); }
#endif

// What was asked for goes to standard output: a write that failed there (a
// full disk, a descriptor the caller closed) fails the run, with its reason.
// Why the first write to standard output failed: a text longer than the
// stream's buffer fails inside the write, and the flush has no reason left.
int stdout_errno = 0;

void Out(const std::string& text)
{
  errno = 0;
  if (std::fputs(text.c_str(), stdout) == EOF && stdout_errno == 0)
    stdout_errno = errno;
}

int StdoutWritten(bool stdout_closed)
{
  if (stdout_closed) {
    Say("cannot write standard output: it is closed");
    return kExitFailed;
  }
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int reason = stdout_errno ? stdout_errno : errno ? errno : EIO;
    Say(std::string("cannot write standard output: ") + std::strerror(reason));
    return kExitFailed;
  }
  return kExitDone;
}

// "pulse, alsa did not answer within 3 s", or "".
std::string Unanswered(const std::vector<std::string>& given_up)
{
  std::string silent;
  for (const std::string& system : given_up) {
    if (!silent.empty())
      silent += ", ";
    silent += system;
  }
  if (!silent.empty())
    silent += " did not answer within " + std::to_string(kListBoundMs / 1000) + " s";
  return silent;
}

int ListDevices(bool stdout_closed)
{
  if (stdout_closed)
    return StdoutWritten(stdout_closed);
  if (!SoundBackEndLoads())
    return kExitFailed;  // its one line said why
  std::vector<std::string> given_up;
  const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
  const std::string silent = Unanswered(given_up);
  if (devices.empty()) {
#ifdef _WIN32
    const char* none = "Windows lists no wave output";
#else
    const char* none = "no sound server answers and ALSA has no output";
#endif
    Say(std::string("no output devices found: ") + (silent.empty() ? none : silent));
    return kExitFailed;
  }
  if (!silent.empty())
    Say(silent + (given_up.size() > 1 ? " and are left out" : " and is left out"));
  // "index<TAB>system<TAB>name<TAB>what it plays", the window's default marked.
  for (std::size_t i = 0; i < devices.size(); ++i)
    Out(std::to_string(i) + "\t" + devices[i].system + "\t" + devices[i].name + "\t" + DescribeOutput(devices[i]) +
        (devices[i].is_default ? "\t(default)" : "") + "\n");
  return StdoutWritten(false);
}

int RenderWithWarnings(const RenderSettings& settings)
{
  // Past a file size limit, a failed write and its reason instead of a kill;
  // a closed pipe on stderr or stdout, a failed write instead of a kill.
#ifndef _WIN32
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
#endif
  for (const std::string& warning : RenderWarnings(settings))
    Say(warning);
  const bool bar = !settings.quiet && settings.frames > static_cast<std::uint64_t>(kSampleRate) && StderrIsTerminal();
  return RenderFile(settings, Say, bar ? stderr : nullptr);
}

int PlayOnDevice(const Command& command)
{
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
  for (const std::string& warning : RenderWarnings(command.render))
    Say(warning);
  PlayOutput output{Say, nullptr, command.verbose};
  if (!command.render.quiet && StderrIsTerminal())
    output.status = stderr;
  return Play(command.render, command.device, output);
}

}  // namespace

int main(int argc, char* argv[])
{
#ifdef _WIN32
  const Command command = ReadCommandLine(Utf8Arguments());  // argv is in the code page
  const bool stdout_closed = OpenStandardDescriptors(command.action);
#else
  const bool stdout_closed = OpenStandardDescriptors();
  const Command command = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
#endif
  KeepSoundLibrariesQuiet(!command.verbose);
  switch (command.action) {
  case Action::refuse: Say(command.error); return kExitBadInput;
  case Action::help: Out(HelpText()); return StdoutWritten(stdout_closed);
  case Action::version: Out(std::string("quorvox ") + QUORVOX_VERSION + "\n"); return StdoutWritten(stdout_closed);
  case Action::list_devices: return ListDevices(stdout_closed);
  case Action::render:
    // A closed one stands as /dev/null, where /dev/stdout then leads.
    if (stdout_closed && (command.render.path == "-" || LinksToStandardOutput(command.render.path)))
      return StdoutWritten(stdout_closed);
    return RenderWithWarnings(command.render);
  case Action::play: return PlayOnDevice(command);
  case Action::render_signal:
    return ExitCodeOf(RenderSignal(*command.signal, Say));
  case Action::play_signal:
    return PlaySignal(*command.signal, command.device,
                      PlayOutput{Say, !command.signal->quiet && StderrIsTerminal() ? stderr : nullptr, command.verbose});
  case Action::window: break;
  }
#if defined(_WIN32) && defined(QUORVOX_CONSOLE_PROGRAM)
  static_cast<void>(argc);
  static_cast<void>(argv);
  return StartWindowProgram();
#else
#ifdef _WIN32
  return RunWindow(command.device, command.verbose, command.signals_panel, argc, argv, nullptr);
#else
  return RunWindow(command.device, command.verbose, command.signals_panel, argc, argv, &kBuiltWindowModule);
#endif
#endif
}
