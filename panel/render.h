// A render: the window, offscreen and never shown, is set up as the settings
// say and started, and plays into a WAV file through the file device as fast
// as it can, its timers running on the clock of the audio it has made. So the
// file holds what a listener to the window would have heard.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "panel/cli.h"

struct RenderOutput {
  // One line each: the window's messages, and what went wrong.
  std::function<void(const std::string& line)> say;
  // Where the progress bar goes; null for none.
  std::FILE* progress = nullptr;
};

// Needs a QApplication. Returns an exit code of cli.h.
int Render(const RenderSettings& settings, const RenderOutput& output);

// The progress bar's line: a bar of `width` cells and the seconds rendered.
std::string ProgressLine(std::uint64_t frames_done, std::uint64_t frames_total, int width);
