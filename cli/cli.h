// The command line: what the program is asked to do. It is read before Qt
// starts, so a bad line is refused before anything else happens. Without
// arguments the program opens its window on the default sound device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"
#include "engine/items.h"
#include "synth/numtext.h"  // Printable

// engine/signal_command.h; its namespace is a word Qt takes for a macro.
struct SignalCommand;

// Frames of a whole slow sweep: 180 chunks of 11025.
constexpr std::uint64_t kSlowSweepFrames = 180 * 11025;
constexpr double kSlowSweepSeconds = 45;
// The longest render, in seconds: a WAV header describes 2^32 - 1 bytes
// less the 36 the RIFF size counts besides the samples, 4 bytes a frame.
constexpr double kMaxRenderSeconds = 24347;

// A render or a play: the target file (a render's) and the settings as the
// window's controls take them. Unset ones keep the value the window starts
// with.
struct RenderSettings {
  std::string path;
  int channels = kChannelsInPhase;
  int range = kRangeSpeech;
  std::optional<std::string> f1, f2;  // typed into the F1 and F2 edits
  int mode = kModeLog;
  int speed = kSpeedFastSmooth;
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

enum class Action { window, render, play, render_signal, play_signal, list_devices, help, version, refuse };

struct Command {
  Action action = Action::window;
  std::string device;  // window, play: --device, empty for the default one
  bool verbose = false;  // window, play, listing: the sound libraries' notes go to the terminal
  bool signals_panel = false;  // window: the Signals panel opens beside it
  RenderSettings render;  // render, play
  std::shared_ptr<SignalCommand> signal;  // render_signal, play_signal
  std::string error;   // refuse: one line naming the option and what it takes
};

// Reads the arguments after the program name.
Command ReadCommandLine(const std::vector<std::string>& args);

class ControlsModel;

// The settings of a render or a play, as "--name=value" arguments, that set
// the window's controls as `model` holds them; the length, the seed and the
// file are the caller's. Read back, they may be refused, as where levels
// differ that the channels chosen move together.
std::vector<std::string> ArgumentsOfControls(const ControlsModel& model);

// One line each for values the window reads otherwise than a command line
// suggests: a field that is not a whole number, a frequency above 22050 Hz.
std::vector<std::string> RenderWarnings(const RenderSettings& settings);

// What --help prints. --version prints the project's version.
std::string HelpText();
