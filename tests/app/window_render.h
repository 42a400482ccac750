// The render as the window itself made it: the real window, offscreen and
// never shown, set up as the settings say and started, playing into a WAV
// file through the file device, its timers on the audio's clock. The
// program renders through the engine alone; the tests hold the two equal.
#pragma once

#include "cli/cli.h"
#include "cli/render.h"

// Needs a QApplication. Returns an exit code of cli.h.
int RenderThroughTheWindow(const RenderSettings& settings, const RenderOutput& output);
