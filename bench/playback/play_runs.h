// The dropout benchmark's runs of `quorvox --play`: the program as a user
// starts it from a terminal, measured at the same sink as the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/playback/dropouts.h"

namespace dropouts {

// The settings both the play and its reference are given.
extern const std::vector<std::string> kPlaySettings;

// What `quorvox --render` writes for kPlaySettings: what a play must sound.
std::vector<std::int16_t> RenderReference();

// `quorvox --play` of kPlaySettings: the whole sweep, the underruns as its
// line reports them (exit status 3), first sound from the process's start,
// SIGTERM and SIGINT to silence.
Row PlayRun(const LoadKind& kind, const std::vector<std::int16_t>& ref);

}  // namespace dropouts
