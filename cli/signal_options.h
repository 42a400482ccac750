// The command line of the measurement signals: --signal NAME with its own
// settings, for --render and --play. Every value is read here; whether the
// values make a signal is the signal's to say (synth/signals/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

// Whether the line asks for a signal by name.
bool NamesASignal(const std::vector<std::string>& args);
// The command for such a line, or a refusal.
Command ReadSignalCommandLine(const std::vector<std::string>& args);
// Whether --`name` is a setting only a signal takes.
bool IsSignalOption(std::string_view name);
// The settings only some signals take that `signal` takes (freq, duty, ...),
// in the order --help gives them; the settings every signal takes are not
// among them.
std::vector<std::string> SettingsOfSignal(std::string_view signal);
// The signals' part of --help.
std::string SignalHelpText();
