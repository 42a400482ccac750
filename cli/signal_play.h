// A measurement signal played on a sound system's output (--play --signal).
// No Qt.
#pragma once

#include <string>

#include "cli/play.h"
#include "engine/signal_command.h"

// Exit codes of cli.h: 2 for settings that make no signal, 1 for an output
// that did not open or cannot take the signal as it is, 3 for a sound that
// broke off.
int PlaySignal(const SignalCommand& command, const std::string& device, const PlayOutput& output);
