// A measurement signal written to a .wav or .flac file (and a sweep's
// inverse filter beside it), for --render --signal and the Signals panel's
// Save sound as. No Qt.
#pragma once

#include <functional>
#include <string>

#include "engine/signal_command.h"

enum class SignalRenderEnd {
  written,
  refused,  // settings that make no signal, or a file the format cannot hold
  failed,   // a file that cannot be written
};

// `say` takes one line for each refusal or failure.
SignalRenderEnd RenderSignal(const SignalCommand& command, const std::function<void(const std::string& line)>& say);
