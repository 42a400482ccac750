// What --device names: exactly one output device among those listed, or a
// one-line reason why not. Read once at start; the window then opens that
// device and no other.
#pragma once

#include <string>
#include <vector>

#include "devices/sound_systems.h"

struct DeviceChoice {
  const OutputDevice* device = nullptr;  // into the list given
  std::string error;                     // set when device is null
};

// `text` is an index as --list-devices numbers the lines, a name, or a part
// of one (any case), optionally after a system and a colon ("jack:system",
// "alsa:default", "pulse:2"). Empty means the desktop's default. Names are
// compared in any case by Unicode's simple case folding (devices/folding.h),
// which is asked for only when no name is given whole. `given_up`: the systems
// that did not answer the listing; a choice they may hold, or an index
// their absence has moved, is refused with their names rather than found
// elsewhere.
DeviceChoice ChooseOutputDevice(const std::vector<OutputDevice>& devices, const std::string& text,
                                const std::vector<std::string>& given_up = {});

// The rate `chosen` plays at, else the default output's, where the system
// tells (0 where not). Without a choice, lists the outputs to find the
// default one: it waits for the systems as a listing does.
unsigned OwnRateOfOutput(const OutputDevice* chosen);
