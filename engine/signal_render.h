// A measurement signal written to a .wav or .flac file (and a sweep's
// inverse filter beside it), for --render --signal and the Signals panel's
// Save sound as. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/render_output.h"
#include "engine/signal_command.h"

// `say` takes one line for each refusal or failure. `going_on`, where
// given, is told the frames written so far of those to come after each
// block; false stops the render there.
RenderEnd RenderSignal(const SignalCommand& command, const std::function<void(const std::string& line)>& say,
                       const std::function<bool(std::uint64_t done, std::uint64_t total)>& going_on = {});
