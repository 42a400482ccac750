// The command line's render (--render): the engine's (engine/classic_render.h)
// with a progress bar on a terminal, and the program's exit code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/render_output.h"
#include "engine/render_settings.h"

// The bar goes to `progress` where given. Returns an exit code of
// cli/exit_codes.h.
int RenderFile(const RenderSettings& settings, const std::function<void(const std::string& line)>& say,
               std::FILE* progress);

// A render's end as the program's exit code, either panel's render.
int ExitCodeOf(RenderEnd end);

// The progress bar's line: a bar of `width` cells and the seconds rendered.
std::string ProgressLine(std::uint64_t frames_done, std::uint64_t frames_total, int width);
