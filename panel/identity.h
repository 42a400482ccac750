// How the desktop knows the program: its name, the menu entry its windows
// belong to, and the icon a taskbar or dock shows for them.
#pragma once

// The menu entry's name without ".desktop"; on Wayland the windows' app id.
inline constexpr char kDesktopFileName[] = "org.quorvox.Quorvox";

// The sizes of the icon the program carries, in pixels.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Names the running application and gives its windows the icon. Needs the
// QGuiApplication.
void SetApplicationIdentity();
