// A stream's rate conversion, for an output that cannot take the rate the
// generator makes (a JACK server at 48000 Hz, an ALSA card without
// 44.1 kHz): libsoxr at its very high quality, as a system's own wave
// output converts for a card. The same settings convert a whole recording
// offline, so what an output hears can be checked sample for sample.
#pragma once

#include <soxr.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rtaudio_backend {

class RateConverter {
public:
  // What the output takes: JACK's floats, or 16-bit PCM, undithered so
  // that the same input always makes the same output.
  enum class Sample { kFloat32, kInt16 };

  // Interleaved 16-bit frames of `channels` at `in_rate` to `out_rate`.
  RateConverter(unsigned in_rate, unsigned out_rate, unsigned channels, Sample out);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  bool Valid() const { return soxr_ != nullptr; }
  // Ready for a new run: nothing of the last one stays in the filter.
  void Clear();

  // Fills `frames` output frames at `out`, taking input from `source`,
  // which fills the frames it is asked for (at most kMaxPull at a time)
  // and returns nonzero to end the stream (then the rest is silence).
  // `out_ahead` tells it where the first of them comes out: that many
  // output frames after the first this Pull fills. For a realtime thread:
  // nothing is allocated.
  using Source = std::function<int(std::int16_t* in, unsigned frames, double out_ahead)>;
  int Pull(void* out, unsigned frames, const Source& source);

  // A whole recording, followed by silence as a stream plays it after a
  // run, to `out_frames` frames, in the blocks the stream's callbacks take.
  std::vector<float> ConvertAllFloat(const std::vector<std::int16_t>& in, std::size_t out_frames);
  std::vector<std::int16_t> ConvertAllInt16(const std::vector<std::int16_t>& in, std::size_t out_frames);

  // "libsoxr, very high quality, 44100 Hz to 48000 Hz".
  static std::string Describe(unsigned in_rate, unsigned out_rate);

  static constexpr unsigned kMaxPull = 1024;

private:
  static std::size_t OnInput(void* self, soxr_in_t* data, std::size_t requested);
  template <typename T>
  std::vector<T> ConvertAll(const std::vector<std::int16_t>& in, std::size_t out_frames);

  soxr_t soxr_ = nullptr;
  double ratio_;  // output frames an input frame
  unsigned channels_;
  std::size_t out_bytes_;  // per frame
  std::vector<std::int16_t> pulled_;
  const Source* source_ = nullptr;
  int ended_ = 0;
  // Since the last Clear: the output is aligned to the input, input frame
  // n coming out as output frame n * ratio_.
  std::int64_t taken_ = 0;
  std::int64_t made_ = 0;
  std::int64_t pull_start_ = 0;
};

}  // namespace rtaudio_backend
