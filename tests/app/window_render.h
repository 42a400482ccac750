// The render as the window itself made it: the real window, offscreen and
// never shown, set up as the settings say and started, playing into a WAV
// file through the file device, its timers on the audio's clock. The
// program renders through the engine alone; the tests hold the two equal.
#pragma once

#include "engine/render_output.h"
#include "engine/render_settings.h"

// Needs a QApplication.
RenderEnd RenderThroughTheWindow(const RenderSettings& settings, const RenderOutput& output);
