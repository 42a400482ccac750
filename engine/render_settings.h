// What a render or a play of the classic panel's sound is given: the
// window's controls as a person would set them, in the order the settings
// are applied, and the length. The command line reads them from its
// arguments; the window's Save sound as takes them from its controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/items.h"

class ControlsModel;

// Frames of a whole slow sweep: 180 chunks of 11025.
constexpr std::uint64_t kSlowSweepFrames = 180 * 11025;
constexpr double kSlowSweepSeconds = 45;
// The longest render, in seconds: a WAV header describes 2^32 - 1 bytes
// less the 36 the RIFF size counts besides the samples, 4 bytes a frame.
constexpr double kMaxRenderSeconds = 24347;

// The target file (a render's) and the settings as the window's controls
// take them. Unset ones keep the value the window starts with.
struct RenderSettings {
  std::string path;  // "-": standard output
  int channels = kStartChannels;
  int range = kStartRange;
  std::optional<std::string> f1, f2;  // typed into the F1 and F2 edits
  int mode = kStartMode;
  int speed = kStartSpeed;
  bool markers = false;
  std::optional<int> db_steps;        // steps per 20 dB
  std::optional<int> left_level, right_level;  // attenuation steps
  bool left_off = false;
  bool right_off = false;
  bool unlock = false;
  std::optional<int> manual_left, manual_right;  // trackbar positions
  std::optional<long double> chirp;   // Hz per second; switches the chirp on
  std::optional<std::uint64_t> seed;  // noise; else seeded from the clock
  std::uint64_t frames = 0;           // frames the file will hold (a slow sweep: at most);
                                      // a play: 0 until stopped
  bool quiet = false;
};

// The frames of `seconds` of sound, ties to even; none where a file could
// not hold them (not finite, under one frame, over kMaxRenderSeconds).
std::optional<std::uint64_t> RenderFrames(double seconds);

// Settings that no person working down the window in their order reaches,
// one line why; empty where they can be applied: levels that differ while
// the channels move them together, manual positions that differ while the
// lock moves them together.
std::string SettingsRefusal(const RenderSettings& settings);

// The settings that set a fresh window's controls as `model` holds them;
// the file, the length and the seed are the caller's. They may be refused
// (SettingsRefusal), as where levels set apart while the channels were
// independent now move together.
RenderSettings SettingsOfControls(const ControlsModel& model);
