// One output of the Windows wave-output API, fed from a thread of its own:
// a ring of buffers that the thread refills through a callback as the device
// hands them back. Kept apart from our own wave records, which share their
// names with the API's. Not thread-safe: one caller drives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace winmm {

struct Output {
  unsigned id;
  std::string name;  // UTF-8, as the API gives it (at most 31 characters)
};

// The outputs there are now, and the one the user prefers (-1 for none).
std::vector<Output> Outputs(int* preferred);

// Stands for the user's preferred output, whatever it is at the open.
constexpr unsigned kPreferred = 0xFFFFFFFF;

// What an open plays: PCM of `bits` (16, 24) or 32-bit floats, `channels`
// with their speakers (bit i: FL FR FC LFE BL BR SL SR).
struct Layout {
  unsigned rate = 44100;
  unsigned bits = 16;
  bool is_float = false;
  unsigned channels = 2;
  unsigned speakers = 0x3;
  unsigned FrameBytes() const { return bits / 8 * channels; }
};

class Device {
public:
  // Fills `frames` interleaved frames of the open's layout; false stops the feeding.
  using Fill = std::function<bool(void* out, unsigned frames)>;
  // A write the device refused, with the API's code; the feeding stops.
  using Failed = std::function<void(std::uint32_t code)>;

  Device(unsigned frames_per_buffer, unsigned buffers);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // `layout` on `id` (past 16-bit stereo as WAVE_FORMAT_EXTENSIBLE with
  // its channel mask); the API's result code. A buffer holds as long at
  // any rate as `frames_per_buffer` at 44100 Hz.
  std::uint32_t Open(unsigned id, const Layout& layout, Fill fill, Failed failed);
  // Fills every buffer, then lets the device play them and the feeder refill.
  std::uint32_t Start();
  // Stops at once; what the device held is dropped.
  void Abort();
  // Stops feeding and waits until what was written has played.
  void Drain();
  void Close();

private:
  void Feed();
  void StopFeeder();
  struct Api;
  Api* api_;
};

}  // namespace winmm
