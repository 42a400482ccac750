/*
 * Writes a measurement signal to a sound file block by block, then, where a path is given for it,
 * the inverse filter as a second file. Each refusal is returned before any file is created; later
 * trouble ends as failed. The rendering makes the samples, and its frame count, known beforehand,
 * goes into the file's layout. A file gets its final name at Commit, so a render that breaks off
 * leaves that name as it was.
 */
#include "engine/signal_render.h"

#include <csignal>
#include <vector>

#include "synth/signals/rendering.h"
#include "synth/signals/sweeps.h"
#include "wavfile/remove_on_signal.h"
#include "wavfile/sound_file.h"

namespace {

// In frames, not samples: with 2 outputs a block buffer holds 4096 * 2 = 8192 samples.
constexpr std::size_t kBlock = 4096;

SoundFile::Depth DepthOf(signals::SampleFormat f)
{
  return f == signals::SampleFormat::s16 ? SoundFile::Depth::s16
         : f == signals::SampleFormat::s24 ? SoundFile::Depth::s24
                                           : SoundFile::Depth::f32;
}

// The layout of `outputs` channels, the first ones of the speakers' order.
SoundFile::Layout LayoutOf(const signals::Request& request, std::uint64_t frames, int outputs, signals::SampleFormat f)
{
  SoundFile::Layout l;
  l.rate = request.rate;
  l.channels = outputs;
  l.depth = DepthOf(f);
  // One bit for each channel from bit 0 up: 2 outputs give 3, 6 give 63.
  l.speakers = (1u << outputs) - 1;
  l.frames = frames;
  return l;
}

bool WriteInverse(const SignalCommand& command, double gain, const std::function<void(const std::string& line)>& say)
{
  // Needs the gain the finished rendering reports, so the filter can only be computed once the
  // signal has been made.
  const std::vector<double> inverse = signals::InverseFilter(command.request, gain);
  SoundFile file;
  if (!file.Create(command.inverse, LayoutOf(command.request, inverse.size(), 1, signals::SampleFormat::f32))) {
    say(file.Error());
    return false;
  }
  RemoveOnSignal remove(file.TemporaryPath());
  const std::vector<float> samples(inverse.begin(), inverse.end());
  if (!file.WriteFloats(samples.data(), samples.size()) || !file.Commit()) {
    say(file.Error());
    return false;
  }
  return true;
}

}  // namespace

RenderEnd RenderSignal(const SignalCommand& command, const std::function<void(const std::string& line)>& say,
                       const std::function<bool(std::uint64_t done, std::uint64_t total)>& going_on)
{
#ifndef _WIN32
  // Past a file size limit, a failed write and its reason instead of a kill.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::string why;
  const std::unique_ptr<signals::Rendering> rendering = signals::Rendering::Make(command.request, why);
  if (!rendering) {
    say(why);
    return RenderEnd::refused;
  }
  if (rendering->Frames() == 0) {
    say("--seconds S is needed: --signal " + command.request.name + " plays until stopped");
    return RenderEnd::refused;
  }
  const SoundFile::Layout layout =
      LayoutOf(command.request, rendering->Frames(), command.request.outputs, command.request.format);
  // Both paths are checked before either file is begun, so a bad inverse path costs no long
  // render. The filter's length is not computed yet, so its layout is checked with 0 frames.
  for (const auto& [path, l] : {std::pair{command.path, layout},
                                std::pair{command.inverse, LayoutOf(command.request, 0, 1, signals::SampleFormat::f32)}}) {
    const std::string refusal = path.empty() ? std::string() : SoundFile::Refusal(path, l);
    if (!refusal.empty()) {
      say(refusal);
      return RenderEnd::refused;
    }
  }

  SoundFile file;
  if (!file.Create(command.path, layout)) {
    say(file.Error());
    return RenderEnd::failed;
  }
  RemoveOnSignal remove(file.TemporaryPath());
  const std::size_t n = kBlock * static_cast<std::size_t>(command.request.outputs);
  std::uint64_t written = 0;
  // Counts a block only after it was written; without a going_on callback the render runs to its
  // end.
  const auto going = [&](std::size_t frames) {
    written += frames;
    return !going_on || going_on(written, rendering->Frames());
  };
  if (command.request.format == signals::SampleFormat::f32) {
    std::vector<float> block(n);
    while (!rendering->Done()) {
      const std::size_t made = rendering->NextFloats(block.data(), kBlock);
      if (!file.WriteFloats(block.data(), made) || !going(made))
        break;
    }
  } else {
    std::vector<std::int32_t> block(n);
    while (!rendering->Done()) {
      const std::size_t made = rendering->NextInts(block.data(), kBlock);
      if (!file.WriteInts(block.data(), made) || !going(made))
        break;
    }
  }
  // Both loops break on a failed write as well as on a stop; an empty error tells the stop apart.
  // A stop asked for when Done() is already true changes nothing, and the file is committed.
  if (!rendering->Done() && file.Error().empty())
    return RenderEnd::stopped;  // the file's destructor leaves the name as it was
  if (!file.Error().empty() || !file.Commit()) {
    say(file.Error());
    return RenderEnd::failed;
  }
  // The sound file is already committed here, so a failure of the filter reports failed but leaves
  // the signal's file in place.
  if (!command.inverse.empty() && !WriteInverse(command, rendering->Gain(), say))
    return RenderEnd::failed;
  return RenderEnd::written;
}
