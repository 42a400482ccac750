/*
 * Converts interleaved 16-bit audio to another rate through libsoxr, which pulls its input as it
 * needs it. Pull asks soxr for output frames, soxr calls back into OnInput, and OnInput fills
 * pulled_ from the caller's source. Counts of frames taken and made since the last Clear tie input
 * positions to output positions. ConvertAll runs a whole recording through the same Pull, so it
 * resets and uses the same state.
 */
#include "devices/rtaudio/converter.h"

#include <algorithm>
#include <cstring>

namespace rtaudio_backend {

RateConverter::RateConverter(unsigned in_rate, unsigned out_rate, unsigned channels, Sample out)
    : ratio_(static_cast<double>(out_rate) / in_rate), channels_(channels), out_bytes_(std::size_t{channels} * (out == Sample::kFloat32 ? 4 : 2)),
      pulled_(std::size_t{kMaxPull} * channels)
{
  const soxr_io_spec_t io =
      soxr_io_spec(SOXR_INT16_I, out == Sample::kFloat32 ? SOXR_FLOAT32_I : SOXR_INT16_I);
  soxr_io_spec_t undithered = io;
  undithered.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(in_rate, out_rate, channels, &error, &undithered, &quality, nullptr);
  if (error) {
    soxr_delete(soxr_);
    soxr_ = nullptr;
    return;
  }
  if (soxr_set_input_fn(soxr_, &RateConverter::OnInput, this, kMaxPull)) {
    soxr_delete(soxr_);
    soxr_ = nullptr;
  }
}

RateConverter::~RateConverter() { soxr_delete(soxr_); }

void RateConverter::Clear()
{
  if (!soxr_)
    return;
  soxr_clear(soxr_);
  soxr_set_input_fn(soxr_, &RateConverter::OnInput, this, kMaxPull);  // a clear forgets it
  ended_ = 0;
  taken_ = made_ = 0;
}

std::size_t RateConverter::OnInput(void* user, soxr_in_t* data, std::size_t requested)
{
  auto* self = static_cast<RateConverter*>(user);
  const auto frames = static_cast<unsigned>(std::min<std::size_t>(requested, kMaxPull));
  // Once the source has returned nonzero it is not called again until Clear, and Pull keeps
  // returning that value. The third argument is the input position in output frames, counted from
  // the start of this Pull: at 44100 to 48000 Hz, with 2048 frames taken and 2000 made before,
  // about 2229 - 2000 = 229.
  if (self->ended_ == 0)
    self->ended_ =
        (*self->source_)(self->pulled_.data(), frames, static_cast<double>(self->taken_) * self->ratio_ - self->pull_start_);
  self->taken_ += frames;
  // This also blanks the block in which the source ended, whatever it wrote there.
  if (self->ended_ != 0)
    std::memset(self->pulled_.data(), 0, std::size_t{frames} * self->channels_ * 2);
  *data = self->pulled_.data();
  return frames;
}

int RateConverter::Pull(void* out, unsigned frames, const Source& source)
{
  if (!soxr_) {
    std::memset(out, 0, frames * out_bytes_);
    return 2;
  }
  // Needed only during this call, as OnInput runs inside soxr_output below.
  source_ = &source;
  pull_start_ = made_;
  std::size_t done = 0;
  // The input never ends (silence follows a run), so each turn gives frames.
  while (done < frames) {
    const std::size_t made = soxr_output(soxr_, static_cast<char*>(out) + done * out_bytes_, frames - done);
    if (made == 0)
      break;
    done += made;
    made_ += static_cast<std::int64_t>(made);
  }
  source_ = nullptr;
  if (done < frames)
    std::memset(static_cast<char*>(out) + done * out_bytes_, 0, (frames - done) * out_bytes_);
  return ended_;
}

// T must match the sample type given to the constructor, since Pull writes out_bytes_ a frame
// whatever T is. Without a converter the result is zeros at full length.
template <typename T>
std::vector<T> RateConverter::ConvertAll(const std::vector<std::int16_t>& in, std::size_t out_frames)
{
  std::vector<T> out(out_frames * channels_);
  if (!soxr_)
    return out;
  Clear();
  std::size_t at = 0;
  const Source source = [&](std::int16_t* to, unsigned frames, double) {
    for (std::size_t i = 0; i < std::size_t{frames} * channels_; ++i)
      to[i] = at + i < in.size() ? in[at + i] : 0;  // silence after the run, as a stream plays it
    at += std::size_t{frames} * channels_;
    return 0;
  };
  for (std::size_t done = 0; done < out_frames;) {
    // 2500 output frames are made in Pulls of 1024, 1024 and 452.
    const auto n = static_cast<unsigned>(std::min<std::size_t>(kMaxPull, out_frames - done));
    Pull(out.data() + done * channels_, n, source);
    done += n;
  }
  return out;
}

std::vector<float> RateConverter::ConvertAllFloat(const std::vector<std::int16_t>& in, std::size_t out_frames)
{
  return ConvertAll<float>(in, out_frames);
}

std::vector<std::int16_t> RateConverter::ConvertAllInt16(const std::vector<std::int16_t>& in, std::size_t out_frames)
{
  return ConvertAll<std::int16_t>(in, out_frames);
}

std::string RateConverter::Describe(unsigned in_rate, unsigned out_rate)
{
  return "libsoxr, very high quality, " + std::to_string(in_rate) + " Hz to " + std::to_string(out_rate) + " Hz";
}

}  // namespace rtaudio_backend
