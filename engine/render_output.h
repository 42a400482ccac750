// Where a render of either panel's sound tells how it goes, and how it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct RenderOutput {
  // One line each: the window's messages, and what went wrong.
  std::function<void(const std::string& line)> say;
  // Told the frames written so far, of those to come, after each block;
  // false ends the render there and writes no file (a window's Cancel).
  // Empty: to the end.
  std::function<bool(std::uint64_t done, std::uint64_t total)> going = nullptr;
};

enum class RenderEnd {
  written,
  refused,  // settings that make no sound, or a file the format cannot hold
  failed,   // a file that cannot be written
  stopped,  // by `going`: no file written
};
