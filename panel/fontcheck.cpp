/*
 * Compares the font family a window requests with the one Qt resolved, and can limit the process
 * to a single font folder. The limiting is done by building a fontconfig configuration from text
 * in memory and making it current, so it must happen before Qt first looks up fonts. On Windows
 * that second part does nothing.
 */
#include "panel/fontcheck.h"

#include <QFontInfo>
#include <QWidget>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#include <unistd.h>
#endif

std::string FontSubstitution(const QWidget& window)
{
  const QString wanted = window.font().family();
  // QFontInfo reports the font actually matched, whereas window.font() only repeats the request.
  const QString got = QFontInfo(window.font()).family();
  if (got.compare(wanted, Qt::CaseInsensitive) == 0)
    return std::string();
  return "the window asks for the font \"" + wanted.toStdString() + "\" but gets \"" + got.toStdString() +
         "\", so some labels may be cut off (the face is in the Debian package fonts-dejavu-extra)";
}

#ifdef _WIN32
// Windows has no fontconfig: its own font list is read as it is.
void UseOnlyTheWindowFace() {}
#else
void UseOnlyTheWindowFace()
{
  static constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
  // Appending hintstyle puts it behind any value already in the pattern, which therefore still
  // wins.
  static constexpr char kConfiguration[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern">
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
  </match>
</fontconfig>
)";
  if (::access(kFace, R_OK) != 0)
    return;
  FcConfig* config = FcConfigCreate();
  if (!config)
    return;
  // Each step runs only if the one before succeeded, so a failure leaves the current configuration
  // untouched.
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfiguration), FcFalse) &&
      FcConfigBuildFonts(config))
    FcConfigSetCurrent(config);
  // The current configuration holds its own reference, so this gives up only the one from
  // FcConfigCreate.
  FcConfigDestroy(config);
}
#endif
