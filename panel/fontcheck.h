// Whether the window got the font face it asks for. Without it fontconfig
// quietly picks another face, and a wider one cuts labels off.
#pragma once

#include <string>

class QWidget;

// Empty when the face `window` asks for is the one it got; otherwise one
// line naming both faces and the package that holds the missing one.
std::string FontSubstitution(const QWidget& window);

