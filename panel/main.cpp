// Program entry: checks for a display, names the application, creates the
// main window and runs the message loop.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "panel/fquorvox.h"
#include "platform/dialogs.h"
#include "platform/globalmem.h"
#include "platform/waveout_rtaudio.h"

namespace {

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

}  // namespace

int main(int argc, char* argv[])
{
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "quorvox: no display to open the window on; start it from a desktop session, "
                 "or under a virtual one with: xvfb-run ./run\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvox"));

  GlobalMemory memory;
  QtDialogs dialogs;
  RtAudioWaveOut device;
  TfQuorvox fQuorvox(QuorvoxPlatform{memory, dialogs, device});
  fQuorvox.show();
  fQuorvox.activateWindow();  // without a window manager nothing else gives it the keyboard
  return app.exec();
}
