// What a view asks of the generator: a small closed set of commands, each
// taken whole on the generator's thread, in the order sent, with the
// controls a start and the manual laws read as they stood when it was sent.
#pragma once

#include <cstdint>
#include <variant>

#include "engine/generator.h"

namespace command {

// The window's life.
struct Create {};
struct Stop {};        // the Exit button's, before it closes the window
struct CloseQuery {};  // every way of closing: stop, and queue nothing more
struct Destroy {};     // stop, then give back the memory

// Start and Stop, the one button.
struct StartOrStop {};

// The selections; each restarts a running output.
struct Range {
  ranges range;
  std::int32_t f_min;  // Hz
  std::int32_t f_max;
};
struct Mode {
  modes mode;
};
struct Speed {  // taken before the speed's controls are set up
  speeds speed;
};
struct Hold {};  // the speed set up: end a nudge, restart

// The levels and the channels.
struct Levels {
  long double left;  // linear factor of full scale
  long double right;
};
struct Channels {
  int item;  // the channel group's item, -1 for none
};
struct LevelsSettled {};  // the level timer's tick

// The manual trackbars, their lock, the chirp and the keys.
struct LeftFrequency {};
struct RightFrequency {};
struct Lock {
  bool on;
};
struct Chirp {
  bool on;
};
struct ChirpTick {  // the chirp timer's tick
  long double step;  // Hz
};
struct Nudge {  // Page Up, Page Down
  directions direction;
};

// Fixes the white noise's random sequence.
struct Seed {
  std::uint64_t seed;
};

}  // namespace command

using EngineCommand =
    std::variant<command::Create, command::Stop, command::CloseQuery, command::Destroy, command::StartOrStop,
                 command::Range, command::Mode, command::Speed, command::Hold, command::Levels, command::Channels,
                 command::LevelsSettled, command::LeftFrequency, command::RightFrequency, command::Lock,
                 command::Chirp, command::ChirpTick, command::Nudge, command::Seed>;

// A command with the controls it reads as they stood.
struct Order {
  ManualControls manual;
  StartFields fields;
  EngineCommand command;
};

// Takes `order` on the generator's thread.
void Take(Generator& g, const Order& order);
