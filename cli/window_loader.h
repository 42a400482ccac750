// Opens the window by loading its module (cli/window_module.h) when it is
// asked for, so that a render, a play or a listing never loads Qt.
#pragma once

#include <string>

struct ModuleSum;

// Runs the window's program on the output `device` names (empty for the
// default one), its Signals panel open when asked; returns its exit code,
// or kExitFailed (its one line said why) when the module cannot be loaded.
// `built`: the module's sum as the program was built (null where the
// system's loader is trusted with it).
int RunWindow(const std::string& device, bool verbose, bool signals_panel, int argc, char* argv[],
              const ModuleSum* built);
