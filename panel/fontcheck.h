// Whether the window got the font face it asks for. Without it fontconfig
// quietly picks another face, and a wider one cuts labels off.
#pragma once

#include <string>

class QWidget;

// Empty when the face `window` asks for is the one it got; otherwise one
// line naming both faces and the package that holds the missing one.
std::string FontSubstitution(const QWidget& window);

// The folder of the window's face, with hinting as Debian's configuration
// sets it, as the only fonts of this process: a render's window is never
// seen and its samples never depend on a font, but reading the system's
// whole font configuration (dozens of files) costs more than rendering a
// short file. Its controls measure their texts as in the real window.
// Leaves the system's configuration in place where the face is not in the
// folder Debian installs it to. Call before the QApplication is made.
void UseOnlyTheWindowFace();
