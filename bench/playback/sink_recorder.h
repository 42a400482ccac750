// The dropout benchmark's recording process: what reaches the test sink of
// one sound system, as Blocks on stdout, each with the time its last frame
// passed the sink. A process of its own, so its CPU is not the player's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sinkrec {

constexpr int kRate = 44100;
constexpr std::size_t kBlock = 441;  // frames per block: 10 ms

struct Block {
  double t;  // steady-clock seconds; kReady in the block that says the recording runs
  std::int16_t frames[2 * kBlock];
};

// Sent once, before any sound, when what reaches the sink from then on is
// recorded: a player started earlier would lose its start to the recording.
constexpr double kReady = -1.0;

// The JACK client the window plays into (a client that connected itself to
// the window's ports would do so only after they had begun to play).
constexpr const char* kJackClient = "quorvox-bench-recorder";

// Runs the recorder until SIGTERM. `sink`: "pulse" (the monitor of the null
// sink "testsink"), "jack" (a client of that name with two inputs), or
// "file:PATH" (a file the test card appends what it plays to).
int RecordMain(const std::string& sink);

double NowS();

}  // namespace sinkrec
