// A render: the generator, set up as the settings say through the window's
// controls and handlers (ControlsModel), plays into a WAV file through the
// file device as fast as it can, the window's timers running on the clock
// of the audio it has made. So the file holds what a listener to the window
// would have heard. No Qt.
#pragma once

#include "engine/render_output.h"
#include "engine/render_settings.h"

// `settings.path` "-" writes standard output, which must not be a terminal
// (the caller's to check). refused: the generator did not start, and its
// message said why.
RenderEnd Render(const RenderSettings& settings, const RenderOutput& output);
