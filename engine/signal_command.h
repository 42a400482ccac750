// A render or a play of one of the measurement signals (--signal NAME).
#pragma once

#include <string>

#include "synth/signals/signal.h"

struct SignalCommand {
  signals::Request request;
  std::string path;     // a render's file
  std::string inverse;  // a sweep's inverse filter, if asked for
  bool quiet = false;
  bool rate_given = false;  // --rate: else a play takes the output's own
};
