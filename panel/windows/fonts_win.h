// The window's face, DejaVu Sans Condensed, is no Windows font: the package
// carries it in a "fonts" folder beside the program.
#pragma once

// Makes the faces in that folder known to Qt; call after QApplication.
void LoadBundledFonts();
