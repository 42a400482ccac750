// Bursts, the J-test, DTMF and the polarity pulse (internal to the signals).
#pragma once

#include <memory>
#include <string>

#include "synth/signals/signal.h"

namespace signals {

std::unique_ptr<Signal> MakeBurst(const Request& request, std::string& why);

}  // namespace signals
