/*
 * Plays one measurement signal at a time on a thread of its own. Start launches Play, which opens
 * the device, fills four blocks and then runs a loop: each block handed back is refilled until the
 * rendering is done, and the last one back closes the device. Other threads reach a play only
 * through Post, which queues calls on that loop. The reports are called on the play's thread,
 * `ended` last.
 */
#include "engine/signal_player.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/loop.h"
#include "devices/realtime.h"
#include "devices/waveout.h"
#include "engine/interruption.h"
#include "synth/signals/rendering.h"

namespace {

// Four blocks of 100 ms ahead of the sink: with less (four of 2048 frames)
// PipeWire's PulseAudio server ran dry after the first four.
constexpr std::size_t kBlocks = 4;

StreamFormat FormatOf(const signals::Request& request)
{
  StreamFormat f;
  f.rate = static_cast<unsigned>(request.rate);
  f.sample = request.format == signals::SampleFormat::s16   ? StreamFormat::Sample::kS16
             : request.format == signals::SampleFormat::s24 ? StreamFormat::Sample::kS24
                                                            : StreamFormat::Sample::kF32;
  f.channels = static_cast<unsigned>(request.outputs);
  // One bit for each output from the lowest up: two outputs give 3, four give 15.
  f.speakers = (1u << request.outputs) - 1;
  f.exact = true;
  return f;
}

// The largest sample of each format, by which the scope's values are brought to -1 .. 1.
float FullScale(StreamFormat::Sample sample)
{
  return sample == StreamFormat::Sample::kS16 ? 32767.0f : sample == StreamFormat::Sample::kS24 ? 8388607.0f : 1.0f;
}

}  // namespace

// What one play owns; it lives on the play's thread.
struct SignalPlayer::Run {
  // Null when the settings were refused.
  std::unique_ptr<signals::Rendering> rendering;
  // 0 while no device is open.
  HWAVEOUT handle = 0;
  // Once set, returned blocks are not refilled, so the queue drains and the device closes.
  bool aborting = false;
};

SignalPlayer::SignalPlayer(WaveOut& device, Reports reports) : device_(device), reports_(std::move(reports)) {}

SignalPlayer::~SignalPlayer()
{
  // The reset hands the queued blocks back early; the last of them closes the device, which ends
  // the loop and lets Join return.
  Post([this](Run& run) {
    run.aborting = true;
    if (run.handle)
      device_.waveOutReset(run.handle);
  });
  Join();
}

void SignalPlayer::Join()
{
  // A thread that has finished still counts as joinable, and must be joined before thread_ takes
  // another.
  if (thread_.joinable())
    thread_.join();
}

void SignalPlayer::Post(std::function<void(Run&)> call)
{
  // loop_ and run_ point at locals of Play, which clears them under this lock before they go. A
  // call that comes when no play is on is dropped.
  std::lock_guard<std::mutex> hold(lock_);
  if (loop_)
    loop_->Post([run = run_, call = std::move(call)] { call(*run); });
}

void SignalPlayer::Stop()
{
  // The device is not reset here: blocks already queued play out, and the rendering decides when
  // it is done.
  Post([](Run& run) {
    if (run.rendering)
      run.rendering->Stop();
  });
}

std::string SignalPlayer::FormatRefusal(const std::string& takes, const StreamFormat& format)
{
  return "the output plays " + takes + " and cannot take " + Describe(format) +
         " as it is: --rate, --format and --outputs ask for what it takes";
}

// Returns the refusal, or an empty string once the play is under way. With `own_rate`, refused
// settings are told later, through `ended`.
std::string SignalPlayer::Start(const signals::Request& request, OwnRate own_rate, unsigned invert)
{
  if (running_.load())
    return "a signal is playing already";
  // At a rate asked for, the settings are judged here; at the output's own,
  // once the play has learnt it.
  std::unique_ptr<signals::Rendering> rendering;
  if (!own_rate) {
    std::string why;
    rendering = signals::Rendering::Make(request, why);
    if (!rendering)
      return why;
  }
  // Waits for the last play's thread, which may still be in its `ended` report. Start must
  // therefore not be called from that report.
  Join();
  running_.store(true);

  std::mutex ready_lock;
  std::condition_variable ready;
  bool is_ready = false;
  thread_ = std::thread([this, request, invert, own_rate = std::move(own_rate), rendering = std::move(rendering),
                         &ready_lock, &ready, &is_ready]() mutable {
    Play(request, std::move(rendering), own_rate, invert, [&] {
      {
        std::lock_guard<std::mutex> hold(ready_lock);
        is_ready = true;
      }
      ready.notify_one();
    });
  });
  std::unique_lock<std::mutex> wait(ready_lock);
  // By now Play has set loop_ and run_, so a Stop straight after Start finds the play.
  ready.wait(wait, [&] { return is_ready; });
  return {};
}

void SignalPlayer::Play(signals::Request request, std::unique_ptr<signals::Rendering> rendering,
                        const OwnRate& own_rate, unsigned invert, const std::function<void()>& ready)
{
  Run run;
  Loop loop;
  {
    std::lock_guard<std::mutex> hold(lock_);
    loop_ = &loop;
    run_ = &run;
  }
  // Asked before Start returns, as it may take the system a moment: a play
  // that is under way opens its device at once.
  const std::string priority = PromoteThisThread().line;
  ready();
  Ending ending;
  if (own_rate) {
    // A rate of 0 leaves the request's own rate standing.
    if (const unsigned rate = own_rate())
      request.rate = static_cast<int>(rate);
    rendering = signals::Rendering::Make(request, ending.why);
    if (!rendering)
      ending.how = Ending::How::refused;
  }
  run.rendering = std::move(rendering);
  // Taken after the rate is settled, since block sizes and the device's format follow from it.
  const StreamFormat format = FormatOf(request);

  // A tenth of a second a block, at any rate.
  const std::size_t block_frames = format.rate / 10;
  const auto channels = static_cast<std::size_t>(format.channels);
  const std::size_t frame_bytes = format.FrameBytes();
  std::array<std::vector<char>, kBlocks> buffers;
  std::array<WAVEHDR, kBlocks> headers{};
  // Only the array the format uses gets room; the other stays empty.
  std::vector<std::int32_t> steps(format.sample == StreamFormat::Sample::kF32 ? 0 : block_frames * channels);
  std::vector<float> floats(format.sample == StreamFormat::Sample::kF32 ? block_frames * channels : 0);
  std::vector<float> scope(block_frames);
  std::size_t scope_channel = 0;
  // The scope shows the first channel that is on, or channel 0 if none is.
  for (std::size_t c = 0; c < channels; ++c)
    if (request.on & (1u << c)) {
      scope_channel = c;
      break;
    }
  const float full_scale = FullScale(format.sample);
  // Blocks the device holds; it is closed only when this is back to 0.
  std::size_t queued = 0;
  bool closed = false;
  bool all_written = false;
  std::uint64_t runs_dry = 0;
  MMRESULT failure = 0;

  // Fills a header with the next block, exactly as made, and writes it.
  const auto fill = [&](WAVEHDR& h) {
    const bool f32 = format.sample == StreamFormat::Sample::kF32;
    const std::size_t frames =
        f32 ? run.rendering->NextFloats(floats.data(), block_frames) : run.rendering->NextInts(steps.data(), block_frames);
    const std::size_t samples = frames * channels;
    // Samples are interleaved, so i % channels is the channel: with two channels, `invert` 2 turns
    // the odd samples.
    for (std::size_t i = 0; i < samples; ++i) {
      // Full scale is symmetric: a turned sample always fits.
      const bool turned = invert & (1u << (i % channels));
      if (f32) {
        const float v = turned ? -floats[i] : floats[i];
        std::memcpy(h.lpData + 4 * i, &v, 4);
      } else if (format.sample == StreamFormat::Sample::kS16) {
        const auto v = static_cast<std::int16_t>(turned ? -steps[i] : steps[i]);
        std::memcpy(h.lpData + 2 * i, &v, 2);
      } else {
        // The low three bytes, lowest first: -2 is FFFFFFFE and goes out as FE FF FF.
        const auto v = static_cast<std::uint32_t>(turned ? -steps[i] : steps[i]);
        for (std::size_t b = 0; b < 3; ++b)
          h.lpData[3 * i + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
      }
    }
    for (std::size_t f = 0; f < frames; ++f)
      scope[f] = (f32 ? floats[f * channels + scope_channel]
                      : static_cast<float>(steps[f * channels + scope_channel])) / full_scale;
    // The next block overwrites this array, so a receiver must copy what it wants to keep.
    if (reports_.sent)
      reports_.sent(scope.data(), frames);
    h.dwBufferLength = static_cast<std::uint32_t>(frames * frame_bytes);
    // A block that was not written brings no done note, so it must not be counted in `queued`.
    if (frames == 0 || device_.waveOutWrite(run.handle, &h, sizeof h) != MMSYSERR_NOERROR)
      return;
    ++queued;
    // What runs dry from here is the sound's end.
    if (run.rendering->Done() && !all_written) {
      all_written = true;
      runs_dry = RunsDry(device_);
    }
  };
  const auto close = [&] {
    for (WAVEHDR& h : headers)
      device_.waveOutUnprepareHeader(run.handle, &h, sizeof h);
    // A refused close brings no close note; without this the loop would wait on.
    if (device_.waveOutClose(run.handle) != MMSYSERR_NOERROR)
      closed = true;
  };
  LoopWaveOutTarget target(loop, [&](const WaveOutNote& note) {
    switch (note.message) {
    case MM_WOM_OPEN:
      if (reports_.started)
        reports_.started(Opened{format, device_.Conversion(), priority});
      break;
    case MM_WOM_DONE:
      // Counted down before the refill counts it up again, so 0 means nothing is left to come
      // back. After an abort four blocks go 3, 2, 1, 0, and the last closes the device.
      --queued;
      if (!run.aborting && !run.rendering->Done())
        fill(*note.header);
      if (queued == 0)
        close();
      break;
    case WOM_FAILED:
      // Never left at 0, which stands for no failure.
      failure = note.error ? note.error : MMSYSERR_ERROR;
      run.aborting = true;
      device_.waveOutReset(run.handle);
      // With blocks queued, the reset brings them back and the last one closes; with none, no note
      // would do it.
      if (queued == 0)
        close();
      break;
    case MM_WOM_CLOSE:
      closed = true;
      break;
    default:
      break;
    }
  });

  if (run.rendering) {
    const MMRESULT opened = device_.OpenFormat(&run.handle, format, &target);
    if (opened != MMSYSERR_NOERROR) {
      // The destructor's posted call tests this before it resets the device.
      run.handle = 0;
      ending.how = Ending::How::not_opened;
      ending.code = opened;
      const std::string takes = device_.OutputTakes();
      if (opened == WAVERR_BADFORMAT && !takes.empty())
        ending.why = FormatRefusal(takes, format);
    } else {
      for (std::size_t i = 0; i < kBlocks; ++i) {
        // Sized once, before any header is written: the headers point into these buffers, so they
        // must not grow or move during the play.
        buffers[i].resize(block_frames * frame_bytes);
        headers[i].lpData = buffers[i].data();
        headers[i].dwBufferLength = static_cast<std::uint32_t>(buffers[i].size());
        device_.waveOutPrepareHeader(run.handle, &headers[i], sizeof headers[i]);
      }
      // A short sound may be done before all four are filled; the rest stay prepared but
      // unwritten.
      for (WAVEHDR& h : headers)
        if (!run.rendering->Done())
          fill(h);
      // Nothing was written, so no done note will come to close the device.
      if (queued == 0)
        close();
      // The notes and the posted calls are handled inside this wait.
      loop.RunUntil([&] { return closed; }, -1);
      // The play ended before its last block was written, so no count was taken in `fill`.
      if (!all_written)
        runs_dry = RunsDry(device_);
      ending.why = Interruption(device_, failure, runs_dry, format.rate);
      if (!ending.why.empty())
        ending.how = Ending::How::interrupted;
    }
  }
  {
    // From here Post drops its calls, as `run` and `loop` are about to go.
    std::lock_guard<std::mutex> hold(lock_);
    loop_ = nullptr;
    run_ = nullptr;
  }
  device_.LeaveThread();
  // Cleared before the report, so a listener that asks finds the play over.
  running_.store(false);
  if (reports_.ended)
    reports_.ended(ending);
}
