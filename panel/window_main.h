// The window's program: what `quorvox` runs when asked for no render, no
// play, no listing and no text, with the same arguments. It is a module of
// its own (quorvox-window.so, quorvox-window.dll on Windows), loaded only
// then, so that nothing else the program does loads Qt.
#pragma once

// The module's one entry. The version keeps a module of another build out.
struct WindowModule {
  int version;
  int (*run)(int argc, char* argv[]);
};
constexpr int kWindowModuleVersion = 1;
constexpr const char* kWindowModuleEntry = "quorvox_window_module";
extern "C" const WindowModule* quorvox_window_module();

// Reads the command line again, finds the device, opens the window and runs
// its message loop; returns the exit code.
int WindowMain(int argc, char* argv[]);
