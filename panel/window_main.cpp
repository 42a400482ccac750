// The window's program: the device the command line names, a check for a
// display, then the window and its message loop.
#include "cli/window_module.h"

#include <QApplication>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "synth/numtext.h"
#include "controls/dialogs.h"
#include "devices/device_choice.h"
#ifndef _WIN32
#include "devices/no_output.h"
#endif
#include "devices/sound_module.h"
#include "devices/sound_systems.h"
#include "engine/globalmem.h"
#include "engine/messages.h"
#include "panel/fontcheck.h"
#include "panel/fquorvox.h"
#include "panel/identity.h"
#include "panel/menu.h"
#include "devices/waveout_real.h"
// Qt takes the word for a macro; the signals' namespace needs it back.
#undef signals
#include "engine/presets_folder.h"
#ifdef _WIN32
#include "panel/windows/fonts_win.h"
#endif

namespace {

#ifdef _WIN32
// An interactive Windows session always has its desktop.
bool DisplayAvailable() { return true; }

#else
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
    // The box names the open's answer in its classic text only.
    if (text.startsWith(QLatin1String("Sorry, your sound card does not support")))
      Say(NoOutputHint(WAVERR_BADFORMAT));
    else if (text.startsWith(QLatin1String("Error opening waveform audio.")))
      for (const MMRESULT code : {MMSYSERR_NOTENABLED, MMSYSERR_NODRIVER, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED,
                                  MMSYSERR_ERROR})
        if (text.endsWith(QString::fromStdString(ErrorText(code)))) {
          Say(NoOutputHint(code));
          break;
        }
    boxes_.ShowWarning(text);
  }

private:
  QtDialogs boxes_;
};
#endif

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

// Platform plug-ins Qt was asked for and has none of ("bogus" in
// QT_QPA_PLATFORM), as its notes name them while it opens its display; and
// whether one it has was tried and failed (its display did not answer).
std::vector<std::string> missing_platforms;
bool platform_failed = false;

// Qt's last words when no platform starts end with the plug-ins it has.
std::string InstalledPlatforms(const QString& fatal)
{
  const QLatin1String lead("Available platform plugins are: ");
  const qsizetype at = fatal.indexOf(lead);
  if (at < 0)
    return {};
  QString list = fatal.mid(at + lead.size()).trimmed();
  if (list.endsWith(QLatin1Char('.')))
    list.chop(1);
  return list.toStdString();
}

// The line for a platform plug-in asked for that Qt does not have.
std::string NoSuchPlatform(const std::string& installed)
{
  std::string names;
  for (const std::string& name : missing_platforms)
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  return "Qt has no platform plug-in called " + names +
         (asked && *asked ? " (QT_QPA_PLATFORM=" + std::string(asked) + ")" : std::string()) +
         (installed.empty() ? std::string() : "; it has " + installed);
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
  const QLatin1String not_found("Could not find the Qt platform plugin \"");
  if (message.startsWith(not_found)) {
    const qsizetype from = not_found.size(), to = message.indexOf(QLatin1Char('"'), from);
    if (to > from)
      missing_platforms.push_back(message.mid(from, to - from).toStdString());
  }
  if (message.startsWith(QLatin1String("Could not load the Qt platform plugin")))
    platform_failed = true;
  if (type == QtFatalMsg) {
    if (qt_verbose)
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    Say(missing_platforms.empty() || platform_failed ? NoDisplayAnswers() : NoSuchPlatform(InstalledPlatforms(message)));
    std::fflush(stderr);
    std::_Exit(kExitFailed);
  }
  if (qt_verbose)
    qt_default_handler(type, context, message);
}

#ifndef _WIN32
// libwayland's own notes on a display it cannot reach ("XDG_RUNTIME_DIR is
// invalid or not set") go to stderr past Qt's handler: while the display
// opens they stay with Qt's, behind --verbose; once open, they are shown as
// libwayland would. Set in the library Qt's Wayland plug-in will load, where
// that plug-in may be tried; by name, as its header is not ours to copy.
bool display_open = false;
void WaylandNote(const char* format, va_list args)
{
  if (qt_verbose || display_open)
    std::vfprintf(stderr, format, args);
}

void HoldWaylandNotes()
{
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!(wayland && *wayland) && !(platform && std::strstr(platform, "wayland")))
    return;
  void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return;  // Qt's Wayland plug-in cannot load either
  using Handler = void (*)(const char*, va_list);
  if (const auto set = reinterpret_cast<void (*)(Handler)>(::dlsym(library, "wl_log_set_handler_client")))
    set(&WaylandNote);
}
#endif

}  // namespace

// Finds the device, opens the window and runs its message loop; returns the exit code.
static int WindowMain(const WindowRequest& request)
{
  const std::string device_text = request.device;
  KeepSoundLibrariesQuiet(!request.verbose);

  // The device is found once, here; the window opens that one and no other.
  std::optional<OutputDevice> chosen;
  if (!device_text.empty()) {
    if (!SoundBackEndLoads())
      return kExitFailed;  // its one line said why
    std::vector<std::string> given_up;
    const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
    const DeviceChoice choice = ChooseOutputDevice(devices, device_text, given_up);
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
  qt_verbose = request.verbose;
  qt_default_handler = qInstallMessageHandler(WhileOpeningDisplay);
#ifndef _WIN32
  HoldWaylandNotes();
#endif
  int qt_argc = 1;
  QApplication app(qt_argc, request.argv);
#ifndef _WIN32
  display_open = true;
#endif
  qInstallMessageHandler(request.verbose ? qt_default_handler : QuietRuntimeDirNote);
  SetApplicationIdentity();

  GlobalMemory memory;
  WindowDialogs dialogs;
#ifdef _WIN32
  LoadBundledFonts();
#endif
  RealWaveOut device;
  // The Signals panel plays from a thread of its own: a device of its own on
  // the same output, as a device is driven from one thread.
  RealWaveOut signals_device;
  if (chosen) {
    device.ChooseDevice(*chosen);
    signals_device.ChooseDevice(*chosen);
  }
  TfQuorvox fQuorvox(QuorvoxPlatform{memory, dialogs, device, true});
  AddMenuBar(fQuorvox, signals_device, PresetFolder(), request.manual,
             [chosen] { return OwnRateOfOutput(chosen ? &*chosen : nullptr); });
  if (request.verbose)
    Say(fQuorvox.SamplePriorityNote());
  if (const std::string substitution = FontSubstitution(fQuorvox); !substitution.empty())
    Say(substitution);
  fQuorvox.show();
  fQuorvox.activateWindow();  // without a window manager nothing else gives it the keyboard
  if (request.signals_panel)
    OpenSignalsPanel(fQuorvox);
  return app.exec();
}

#ifdef _WIN32
extern "C" __declspec(dllexport) const WindowModule* quorvox_window_module()
#else
extern "C" __attribute__((visibility("default"))) const WindowModule* quorvox_window_module()
#endif
{
  static const WindowModule module{kWindowModuleVersion, &WindowMain};
  return &module;
}
