// Program entry: reads the command line, then either opens the window (after
// checking for a display) and runs the message loop, or renders to a file
// with no display at all, or lists the output devices.
#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "controls/dialogs.h"
#include "devices/sound_module.h"
#include "devices/sound_systems.h"
#include "engine/globalmem.h"
#include "panel/cli.h"
#include "panel/device_choice.h"
#include "panel/fontcheck.h"
#include "panel/fquorvox.h"
#include "panel/identity.h"
#include "panel/render.h"
#ifdef _WIN32
#include "devices/windows/waveout_winmm.h"
#include "panel/windows/console_win.h"
#include "panel/windows/fonts_win.h"
#else
#include "devices/waveout_rtaudio.h"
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

#ifdef _WIN32
using RealWaveOut = WinMMWaveOut;

// An interactive Windows session always has its desktop.
bool DisplayAvailable() { return true; }

bool OpenStandardDescriptors()
{
  const bool stdout_closed = ::_get_osfhandle(1) == -1;
  OpenStandardHandles();
  return stdout_closed;
}

bool StderrIsTerminal() { return IsConsole(2); }
#else
using RealWaveOut = RtAudioWaveOut;

// True when an X server answers on a local display like ":0" or ":1.0".
bool LocalXServerAnswers(const char* display)
{
  if (display[0] != ':')
    return true;  // a remote display: let Qt try it
  const std::string number = std::string(display + 1).substr(0, std::strcspn(display + 1, "."));
  const std::string path = "/tmp/.X11-unix/X" + number;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0)
    return true;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

// Qt aborts when it finds no display; say so plainly instead.
bool DisplayAvailable()
{
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform)
    return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland)
    return true;
  const char* display = std::getenv("DISPLAY");
  return display && *display && LocalXServerAnswers(display);
}

#endif

void Say(const std::string& line)
{
  std::fprintf(stderr, "quorvox: %s\n", Printable(line).c_str());
}

#ifndef _WIN32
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

#ifdef _WIN32
using WindowDialogs = QtDialogs;
#else
// The window's boxes keep their classic texts; when no output opens, the
// terminal the program was started from also says where to look next.
class WindowDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override { boxes_.ShowMessage(text); }
  void ShowWarning(const QString& text) override
  {
    if (text.startsWith(QLatin1String("Error opening waveform audio.")))
      Say("no sound output opened: 'quorvox --list-devices' lists the outputs Quorvox sees, "
          "and 'man quorvox' says how to start a sound server where none runs");
    boxes_.ShowWarning(text);
  }

private:
  QtDialogs boxes_;
};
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
    Say("no output devices found: " + (silent.empty() ? "no sound server answers and ALSA has no output" : silent));
    return kExitFailed;
  }
  if (!silent.empty())
    Say(silent + (given_up.size() > 1 ? " and are left out" : " and is left out"));
  // "index<TAB>system<TAB>name", the window's default marked.
  for (std::size_t i = 0; i < devices.size(); ++i)
    Out(std::to_string(i) + "\t" + devices[i].system + "\t" + devices[i].name +
        (devices[i].is_default ? "\t(default)" : "") + "\n");
  return StdoutWritten(false);
}

// Qt's note that it made up a runtime directory (as root, or with none set)
// asks nothing of the user.
QtMessageHandler qt_default_handler = nullptr;
bool qt_verbose = false;
void QuietRuntimeDirNote(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
    return;
  qt_default_handler(type, context, message);
}

// The display the window was to open on, as the environment names it.
std::string DisplayNamed()
{
  std::string named;
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      named += (named.empty() ? "" : ", ") + std::string(name) + "=" + value;
  }
  return named;
}

// The line for a display that is named but does not answer.
std::string NoDisplayAnswers()
{
  const std::string named = DisplayNamed();
  return "no display answers" + (named.empty() ? std::string() : " (" + named + ")") +
         "; start it in a desktop session (over SSH: log in with ssh -X), or write the sound with --render (see --help)";
}

// While Qt opens its display. A display that is named but does not answer
// (a stale SSH display, a screen the server lacks, a Wayland socket nobody
// serves) leaves Qt no platform to start, and it aborts with a page of its
// own; this says so in one line and ends with a status of our own instead.
// Qt's notes while it opens one (on each platform it tried: "could not
// connect to display", "Failed to create wl_display") stay off the terminal
// unless --verbose.
void WhileOpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
  if (type == QtFatalMsg) {
    if (qt_verbose)
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    Say(NoDisplayAnswers());
    std::fflush(stderr);
    std::_Exit(kExitFailed);
  }
  if (qt_verbose)
    qt_default_handler(type, context, message);
}

// A render prints only its own lines: Qt's notes about a missing runtime
// directory or fonts mean nothing to someone writing a file.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
  if (type == QtFatalMsg)
    std::fprintf(stderr, "quorvox: %s\n", message.toLocal8Bit().constData());
}

int RenderFile(const RenderSettings& settings, char* program)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  UseOnlyTheWindowFace();
  qInstallMessageHandler(QuietQt);
  // Past a file size limit, a failed write and its reason instead of a kill;
  // a closed pipe on stderr or stdout, a failed write instead of a kill.
#ifndef _WIN32
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
#endif
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setApplicationName(QStringLiteral("Quorvox"));
  for (const std::string& warning : RenderWarnings(settings))
    Say(warning);
  RenderOutput output{Say, nullptr};
  if (!settings.quiet && settings.frames > static_cast<std::uint64_t>(kSampleRate) && StderrIsTerminal())
    output.progress = stderr;
  return Render(settings, output);
}

}  // namespace

int main(int argc, char* argv[])
{
  const bool stdout_closed = OpenStandardDescriptors();
#ifdef _WIN32
  const Command command = ReadCommandLine(Utf8Arguments());  // argv is in the code page
  static_cast<void>(argc);
#else
  const Command command = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
#endif
  KeepSoundLibrariesQuiet(!command.verbose);
  switch (command.action) {
  case Action::refuse: Say(command.error); return kExitBadInput;
  case Action::help: Out(HelpText()); return StdoutWritten(stdout_closed);
  case Action::version: Out(std::string("quorvox ") + QUORVOX_VERSION + "\n"); return StdoutWritten(stdout_closed);
  case Action::list_devices: return ListDevices(stdout_closed);
  case Action::render:
    if (command.render.path == "-" && stdout_closed)
      return StdoutWritten(stdout_closed);
    return RenderFile(command.render, argv[0]);
  case Action::window: break;
  }

  // The device is found once, here; the window opens that one and no other.
  std::optional<OutputDevice> chosen;
  if (!command.device.empty()) {
    if (!SoundBackEndLoads())
      return kExitFailed;  // its one line said why
    std::vector<std::string> given_up;
    const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
    const DeviceChoice choice = ChooseOutputDevice(devices, command.device, given_up);
    if (!choice.device) {
      Say(choice.error);
      return kExitBadInput;
    }
    chosen = *choice.device;
  }
  if (!DisplayAvailable()) {
    if (DisplayNamed().empty())
      Say("no display to open the window on; start it in a desktop session (over SSH: log in with ssh -X), "
          "or write the sound with --render (see --help)");
    else
      Say(NoDisplayAnswers());
    return kExitFailed;
  }
  qt_verbose = command.verbose;
  qt_default_handler = qInstallMessageHandler(WhileOpeningDisplay);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  qInstallMessageHandler(command.verbose ? qt_default_handler : QuietRuntimeDirNote);
  SetApplicationIdentity();

  GlobalMemory memory;
  WindowDialogs dialogs;
#ifdef _WIN32
  LoadBundledFonts();
  LeaveOwnConsole();
#endif
  RealWaveOut device;
  if (chosen)
    device.ChooseDevice(*chosen);
  TfQuorvox fQuorvox(QuorvoxPlatform{memory, dialogs, device, true});
  if (command.verbose)
    Say(fQuorvox.SamplePriorityNote());
  if (const std::string substitution = FontSubstitution(fQuorvox); !substitution.empty())
    Say(substitution);
  fQuorvox.show();
  fQuorvox.activateWindow();  // without a window manager nothing else gives it the keyboard
  return app.exec();
}
