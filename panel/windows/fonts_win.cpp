/*
 * Registers each .ttf file lying directly in the fonts folder with Qt; a missing or empty folder
 * adds nothing.
 */
#include "panel/windows/fonts_win.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

void LoadBundledFonts()
{
  const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
  for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
    QFontDatabase::addApplicationFont(fonts.filePath(name));
}
