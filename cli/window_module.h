// The window's module: the interface between the program (cli/main.cpp,
// which loads it through cli/window_loader.h) and the window's program
// (panel/window_main.cpp), built as a module of its own (quorvox-window.so,
// quorvox-window.dll on Windows) so that nothing else the program does loads
// Qt. The module is handed what the program has read of its command line.
#pragma once

#include "cli/exit_codes.h"

// What the window is asked for: the output --device names (empty for the
// default one), --verbose and --signals; the manual (what --help prints)
// for its Help menu; argv[0] for the toolkit.
struct WindowRequest {
  const char* device;
  bool verbose;
  bool signals_panel;
  const char* manual;
  int argc;
  char** argv;
};

// The module's one entry. The version keeps a module of another build out.
struct WindowModule {
  int version;
  // Finds the device, opens the window and runs its message loop; returns the exit code.
  int (*run)(const WindowRequest& request);
};
constexpr int kWindowModuleVersion = 4;
constexpr const char* kWindowModuleEntry = "quorvox_window_module";
extern "C" const WindowModule* quorvox_window_module();
