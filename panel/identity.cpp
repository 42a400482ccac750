// The program's name, desktop entry and icon, as the window system sees them.
#include "panel/identity.h"

#include <QGuiApplication>
#include <QIcon>

void SetApplicationIdentity()
{
  QGuiApplication::setApplicationName(QStringLiteral("Quorvox"));
  // Ties the windows to the menu entry (and so to its icon) on Wayland,
  // where it is the app id, and on X11 desktops that match by it.
  QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));
  // PNGs made at build time and compiled in (cmake/icons.cmake): the
  // window's icon needs neither a file nor an SVG plug-in.
  QIcon icon;
  for (int size : kIconSizes)
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  QGuiApplication::setWindowIcon(icon);
}
