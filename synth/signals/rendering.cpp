/*
 * Scales, fades and lays out one signal's samples for its outputs. Make settles the gain and
 * refuses a level that would pass full scale, so the later steps convert without clamping.
 * NextInts and NextFloats both draw on NextMono and share its position, made_, so a frame taken
 * through one is not seen by the other. Stop only moves stop_at_, from which NextMono takes both
 * the length and the closing fade.
 */
#include "synth/signals/rendering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace signals {
namespace {

constexpr double kPi = 3.14159265358979323846;

// With fade 4 the gains for m = 0 to 3 are 0, 0.146, 0.5 and 0.854. fade must not be 0; NextMono's
// tests let a call through only when fade_ is at least 1.
double FadeGain(std::uint64_t m, std::uint64_t fade)
{
  const double s = std::sin(kPi * static_cast<double>(m) / (2.0 * static_cast<double>(fade)));
  return s * s;
}

std::string Db(double db)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", db);
  return text;
}

}  // namespace

std::unique_ptr<Rendering> Rendering::Make(const Request& request, std::string& why)
{
  std::unique_ptr<Signal> signal = MakeSignal(request, why);
  if (!signal)
    return nullptr;
  const double full = FullScale(request.format);
  const bool dithered = request.dither && request.format != SampleFormat::f32 && !signal->prescaled;
  // For dithered s16 the room is 32766/32767: the peak reaches at most 32766 steps, and dither of
  // less than one step cannot round past 32767.
  const double room = 1.0 - (dithered ? 1.0 / full : 0.0);
  const double gain = signal->prescaled ? 1.0 : std::pow(10.0, request.dbfs / 20) / signal->level;
  if (gain * signal->peak > room) {
    // To the hundredth below, and one that fits once rounded.
    const double limit = request.dbfs + 20 * std::log10(room / (gain * signal->peak));
    // The 1e-6 keeps a limit that is a whole hundredth from losing another to rounding error; the
    // test below takes a hundredth off if the result is too high. With peak sqrt(3) and level
    // sqrt(2) the limit is -1.761, so -1.77 is named.
    double highest = std::floor(limit * 100 + 1e-6) / 100;
    if (std::pow(10.0, highest / 20) / signal->level * signal->peak > room)
      highest -= 0.01;
    why = "--dbfs " + Db(request.dbfs) + " would take " + request.name + " past full scale" +
          (dithered ? " with its dither" : "") + "; the highest level that fits is " + Db(highest) + " dBFS";
    return nullptr;
  }
  return std::unique_ptr<Rendering>(new Rendering(request, std::move(signal), gain));
}

Rendering::Rendering(const Request& request, std::unique_ptr<Signal> signal, double gain)
    : request_(request), signal_(std::move(signal)), gain_(gain)
{
  frames_ = signal_->frames ? signal_->frames
                            : static_cast<std::uint64_t>(std::nearbyint(request.seconds * request.rate));
  fade_ = static_cast<std::uint64_t>(std::nearbyint(request.fade_ms * request.rate / 1000));
  // Half the length at most, so the fades of a full run do not overlap: 10 ms at 48000 Hz is 480
  // frames, but 300 in a signal of 600.
  if (frames_)
    fade_ = std::min(fade_, frames_ / 2);
  stop_at_ = frames_ ? frames_ : kEndless;
}

void Rendering::Stop()
{
  // The minimum keeps a Stop from lengthening the sound, and a second Stop from putting off the
  // end set by the first.
  stop_at_ = std::min(stop_at_, made_ + fade_);
}

std::size_t Rendering::NextMono(std::size_t frames)
{
  frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, stop_at_ - std::min(made_, stop_at_)));
  mono_.resize(frames);
  signal_->Fill(mono_.data(), frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint64_t n = made_ + i;
    double v = gain_ * mono_[i];
    if (n < fade_)
      v *= FadeGain(n, fade_);
    // The last frame, n = stop_at_ - 1, gets gain 0. After an early Stop a frame can lie in both
    // fades, and the two gains multiply.
    if (stop_at_ - n <= fade_)
      v *= FadeGain(stop_at_ - 1 - n, fade_);
    mono_[i] = v;
  }
  made_ += frames;
  return frames;
}

std::size_t Rendering::NextInts(std::int32_t* out, std::size_t frames)
{
  frames = NextMono(frames);
  const double full = FullScale(request_.format);
  const bool dithered = request_.dither && !signal_->prescaled;
  const int outputs = request_.outputs;
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = mono_[i] * full;
    for (int c = 0; c < outputs; ++c) {
      if (!(request_.on >> c & 1)) {
        out[i * outputs + c] = 0;
        continue;
      }
      // Each output that is on takes its own two draws, so the dither differs from output to
      // output.
      double d = 0;
      if (dithered)
        d = static_cast<double>(dither_.NextU32()) * 0x1p-32 - static_cast<double>(dither_.NextU32()) * 0x1p-32;
      out[i * outputs + c] = static_cast<std::int32_t>(std::nearbyint(x + d));
    }
  }
  return frames;
}

std::size_t Rendering::NextFloats(float* out, std::size_t frames)
{
  frames = NextMono(frames);
  const int outputs = request_.outputs;
  for (std::size_t i = 0; i < frames; ++i) {
    const float x = static_cast<float>(mono_[i]);
    for (int c = 0; c < outputs; ++c)
      out[i * outputs + c] = (request_.on >> c & 1) ? x : 0.0f;
  }
  return frames;
}

}  // namespace signals
