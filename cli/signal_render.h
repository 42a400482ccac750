// A measurement signal written to a .wav or .flac file, and played on a
// sound system's output. No Qt.
#pragma once

#include <string>

#include "cli/play.h"
#include "cli/render.h"
#include "cli/signal_command.h"

// Exit codes of cli.h: 2 for settings that make no signal, 1 for a file
// that cannot be written.
int RenderSignal(const SignalCommand& command, const RenderOutput& output);
int PlaySignal(const SignalCommand& command, const std::string& device, const PlayOutput& output);
