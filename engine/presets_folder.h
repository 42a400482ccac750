// The Signals panel's presets in the person's configuration folder:
// $XDG_CONFIG_HOME/quorvox/presets/ (else ~/.config/quorvox/presets/), on
// Windows %APPDATA%\Quorvox\presets\; one NAME.preset file each
// (synth/signals/presets.h). A preset loads only when the command line's
// reader of signal settings (engine/signal_settings.h) takes every setting
// in it. No Qt.
#pragma once

#include <string>
#include <vector>

#include "synth/signals/presets.h"
#include "synth/signals/signal.h"

// The folder, or empty when the environment names none.
std::string PresetFolder();

// The presets' names in `folder`, sorted; none when it does not exist.
std::vector<std::string> PresetNames(const std::string& folder);

// Each returns false with `why` one line naming the preset; nothing changes then.
// Writes a whole new file, replacing one of the same name only once written.
bool SavePreset(const std::string& folder, const std::string& name, const signals::Settings& settings,
                std::string& why);
bool LoadPreset(const std::string& folder, const std::string& name, signals::Settings& settings, std::string& why);
bool DeletePreset(const std::string& folder, const std::string& name, std::string& why);
