// A play: the generator, set up through the window's controls as a render
// is, plays on a sound system's output with no window and no Qt. It runs on
// a thread of its own (at realtime priority where granted), its timers on
// the clock of the chunks the device has played, so that what is heard is
// sample for sample what a render of the same settings writes. It plays
// until its length has been heard, a slow sweep ends, or SIGINT or SIGTERM
// asks it to stop.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/cli.h"
#include "devices/stream_format.h"

struct PlayOutput {
  std::function<void(const std::string& line)> say;
  // Where the status line goes (elapsed time, what sounds); null for none.
  std::FILE* status = nullptr;
  bool verbose = false;  // say whether the sample thread runs at realtime priority, and how the sound goes out
};

// `device` as --device names it; empty for the desktop's default. Returns
// an exit code of cli.h: kExitInterrupted when the sound broke off.
int Play(const RenderSettings& settings, const std::string& device, const PlayOutput& output);

// What --verbose says of the sound's way to the output: `format` as it is,
// or the device's conversion of it.
std::string RouteLine(const std::string& conversion, const StreamFormat& format);

// The status line: seconds heard, and the frequency sounding (or the
// speed's name, for a loop).
std::string StatusLine(std::int64_t frames_heard, const std::string& sounding);
