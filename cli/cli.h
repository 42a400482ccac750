// The command line: what the program is asked to do. It is read before Qt
// starts, so a bad line is refused before anything else happens. Without
// arguments the program opens its window on the default sound device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"
#include "engine/render_settings.h"
#include "synth/numtext.h"  // Printable

// engine/signal_command.h; its namespace is a word Qt takes for a macro.
struct SignalCommand;

enum class Action { window, render, play, render_signal, play_signal, list_devices, help, version, refuse };

struct Command {
  Action action = Action::window;
  std::string device;  // window, play: --device, empty for the default one
  bool verbose = false;  // window, play, listing: the sound libraries' notes go to the terminal
  bool signals_panel = false;  // window: the Signals panel opens beside it
  RenderSettings render;  // render, play
  std::shared_ptr<SignalCommand> signal;  // render_signal, play_signal
  std::string error;   // refuse: one line naming the option and what it takes
};

// Reads the arguments after the program name.
Command ReadCommandLine(const std::vector<std::string>& args);

// One line each for values the window reads otherwise than a command line
// suggests: a field that is not a whole number, a frequency above 22050 Hz.
std::vector<std::string> RenderWarnings(const RenderSettings& settings);

// What --help prints. --version prints the project's version.
std::string HelpText();
