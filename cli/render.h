// A render: the generator, set up as the settings say through the window's
// controls and handlers (ControlsModel), plays into a WAV file through the
// file device as fast as it can, the window's timers running on the clock
// of the audio it has made. So the file holds what a listener to the window
// would have heard. No Qt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/cli.h"

struct RenderOutput {
  // One line each: the window's messages, and what went wrong.
  std::function<void(const std::string& line)> say;
  // Where the progress bar goes; null for none.
  std::FILE* progress = nullptr;
  // Told the frames written so far, of those to come, after each buffer;
  // false ends the render there and writes no file (a window's Cancel).
  // Empty: to the end.
  std::function<bool(std::uint64_t done, std::uint64_t total)> going = nullptr;
};

// Returns an exit code of cli.h.
int Render(const RenderSettings& settings, const RenderOutput& output);

// The progress bar's line: a bar of `width` cells and the seconds rendered.
std::string ProgressLine(std::uint64_t frames_done, std::uint64_t frames_total, int width);
