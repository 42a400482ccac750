// The settings of a measurement signal as the command line and the presets
// give them (--name value): which there are, what each takes, and the
// request they make. Every value is read here; whether the values make a
// signal is the signal's to say (synth/signals/). No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/arguments.h"
#include "synth/signals/presets.h"
#include "synth/signals/signal.h"

// Splits `args` by the options a line with --signal takes (a play's and a
// render's among them); false with r.error one line.
bool SplitSignalArguments(const std::vector<std::string>& args, ArgumentsRead& r);
// The request the split options make; false with r.error one line. A play
// writes no --inverse.
bool ReadSignalRequest(ArgumentsRead& r, signals::Request& request, bool play);
// What a value-taking option takes, as a refusal words it.
std::string SignalOptionTakes(std::string_view name);

// Whether --`name` is a setting only a signal takes.
bool IsSignalOption(std::string_view name);
// The settings only some signals take that `signal` takes (freq, duty, ...),
// in the order --help gives them; the settings every signal takes are not
// among them.
std::vector<std::string> SettingsOfSignal(std::string_view signal);

// The signal the settings make to play, or false with the reader's one line.
bool RequestOfSettings(const signals::Settings& settings, signals::Request& request, std::string& why);
