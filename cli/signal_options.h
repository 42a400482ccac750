// The command line of the measurement signals: --signal NAME with its own
// settings (engine/signal_settings.h), for --render and --play.
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"

// Whether the line asks for a signal by name.
bool NamesASignal(const std::vector<std::string>& args);
// The command for such a line, or a refusal.
Command ReadSignalCommandLine(const std::vector<std::string>& args);
// The signals' part of --help.
std::string SignalHelpText();
