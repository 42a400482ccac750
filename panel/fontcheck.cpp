/*
 * Compares the font family a window asks for with the one QFontInfo resolves, ignoring case, and
 * returns a note only when they differ.
 */
#include "panel/fontcheck.h"

#include <QFontInfo>
#include <QWidget>

std::string FontSubstitution(const QWidget& window)
{
  const QString wanted = window.font().family();
  const QString got = QFontInfo(window.font()).family();
  if (got.compare(wanted, Qt::CaseInsensitive) == 0)
    return std::string();
  return "the window asks for the font \"" + wanted.toStdString() + "\" but gets \"" + got.toStdString() +
         "\", so some labels may be cut off (the face is in the Debian package fonts-dejavu-extra)";
}
