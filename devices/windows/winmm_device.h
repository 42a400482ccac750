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

class Device {
public:
  // Fills `frames` interleaved stereo 16-bit frames; false stops the feeding.
  using Fill = std::function<bool(std::int16_t* out, unsigned frames)>;
  // A write the device refused, with the API's code; the feeding stops.
  using Failed = std::function<void(std::uint32_t code)>;

  Device(unsigned frames_per_buffer, unsigned buffers);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // 16-bit stereo PCM at 44100 Hz on `id`; the API's result code.
  std::uint32_t Open(unsigned id, Fill fill, Failed failed);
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
