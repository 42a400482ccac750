/*
 * Plays a signal by passing four blocks in turn between the rendering and the device. Start checks
 * the request and starts a thread, which opens the device, fills the blocks and then stays in its
 * loop; each block handed back is refilled until the rendering is done, and the last one back
 * closes the device. Stop and the destructor do not touch that state themselves: they post calls
 * that run on the play's thread, which alone uses Run. Start and the destructor join that thread,
 * so neither may be called from a report.
 */
#include "panel/signals/signal_player.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <vector>

#include "devices/loop.h"
#include "devices/mmErrMsg.h"
#include "devices/waveout.h"
#include "synth/signals/rendering.h"

namespace {

// Four blocks of 100 ms at 44100 Hz ahead of the sink: with less (four of
// 2048 frames) PipeWire's PulseAudio server ran dry after the first four.
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockFrames = 4410;

std::string Utf8(const char16_t* text)
{
  // One '?' for each UTF-16 unit above ASCII, so the result is valid UTF-8 whatever the text.
  std::string out;
  for (; *text; ++text)
    out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace

// What one play owns; it lives on the play's thread.
struct SignalPlayer::Run {
  std::unique_ptr<signals::Rendering> rendering;
  HWAVEOUT handle = 0;
  std::array<WAVEHDR, kBlocks> headers{};
  std::vector<std::int16_t> samples;
  std::vector<std::int32_t> block;
  std::vector<float> scope;
  int scope_channel = 0;
  // Blocks written to the device and not yet handed back; it is closed only at 0.
  std::size_t queued = 0;
  bool aborting = false;
  bool closed = false;
  std::string why;
};

SignalPlayer::SignalPlayer(WaveOut& device, Reports reports) : device_(device), reports_(std::move(reports)) {}

SignalPlayer::~SignalPlayer()
{
  Post([this](Run& run) {
    // Set before the reset, which hands the queued blocks back: they must not be filled again.
    run.aborting = true;
    if (run.handle)
      device_.waveOutReset(run.handle);
  });
  Join();
}

void SignalPlayer::Join()
{
  if (thread_.joinable())
    thread_.join();
}

void SignalPlayer::Post(std::function<void(Run&)> call)
{
  std::lock_guard<std::mutex> hold(lock_);
  // With no play there is no loop and the call is dropped. The lock is held across the post, so
  // the thread cannot take its loop down in between.
  if (loop_)
    loop_->Post([run = run_, call = std::move(call)] { call(*run); });
}

void SignalPlayer::Stop()
{
  // Blocks already queued, up to 400 ms, still play before the ones that carry the fade.
  Post([](Run& run) { run.rendering->Stop(); });
}

std::string SignalPlayer::Start(const signals::Request& request, unsigned invert)
{
  if (running_.load())
    return "a signal is playing already";
  std::string why;
  auto rendering = signals::Rendering::Make(request, why);
  if (!rendering)
    return why;
  if (request.rate != 44100 || request.format != signals::SampleFormat::s16 || request.outputs != 2)
    return "this output plays 44100 Hz, s16, 2 outputs; File > Save sound as... writes any other";
  // The last play's thread has ended but stays joinable, and assigning to a joinable std::thread
  // ends the program. Once it is joined nothing writes to the ring, so it can be cleared.
  Join();
  scope_.Clear();
  running_.store(true);

  std::mutex ready_lock;
  std::condition_variable ready;
  bool is_ready = false;
  thread_ = std::thread([this, request, invert, rendering = std::move(rendering), &ready_lock, &ready, &is_ready]() mutable {
    Run run;
    run.rendering = std::move(rendering);
    run.samples.resize(kBlocks * kBlockFrames * static_cast<std::size_t>(request.outputs));
    run.block.resize(kBlockFrames * static_cast<std::size_t>(request.outputs));
    run.scope.resize(kBlockFrames);
    for (int c = 0; c < request.outputs; ++c)
      if (request.on & (1u << c)) {
        run.scope_channel = c;
        break;
      }
    Loop loop;
    const auto fill = [&](WAVEHDR& h) {
      const std::size_t frames = run.rendering->NextInts(run.block.data(), kBlockFrames);
      const std::size_t n = frames * static_cast<std::size_t>(request.outputs);
      auto* out = reinterpret_cast<std::int16_t*>(h.lpData);
      const auto channels = static_cast<std::size_t>(request.outputs);
      for (std::size_t i = 0; i < n; ++i) {
        // Full scale is 32767: a turned sample always fits.
        const bool turned = invert & (1u << (i % channels));
        out[i] = static_cast<std::int16_t>(turned ? -run.block[i] : run.block[i]);
      }
      // Taken from run.block, so the picture has the sign before `invert`.
      for (std::size_t f = 0; f < frames; ++f)
        run.scope[f] = static_cast<float>(run.block[f * static_cast<std::size_t>(request.outputs) +
                                                     static_cast<std::size_t>(run.scope_channel)]) /
                       32767.0f;
      scope_.Push(run.scope.data(), frames);
      h.dwBufferLength = static_cast<std::uint32_t>(n * sizeof(std::int16_t));
      if (frames == 0 || device_.waveOutWrite(run.handle, &h, sizeof h) != MMSYSERR_NOERROR)
        return;
      ++run.queued;
    };
    // Only with nothing queued: a header may not be unprepared while the device holds it. A close
    // that succeeds is finished by MM_WOM_CLOSE; a failed one is not waited for, and the loop is
    // released here.
    const auto close = [&] {
      for (WAVEHDR& h : run.headers)
        device_.waveOutUnprepareHeader(run.handle, &h, sizeof h);
      if (device_.waveOutClose(run.handle) != MMSYSERR_NOERROR)
        run.closed = true;
    };
    LoopWaveOutTarget target(loop, [&](const WaveOutNote& note) {
      switch (note.message) {
      case MM_WOM_OPEN:
        if (reports_.started)
          reports_.started();
        break;
      case MM_WOM_DONE:
        // Falls first and rises again in fill if the block goes back; at the end it runs 4, 3, 2,
        // 1, 0.
        --run.queued;
        if (!run.aborting && !run.rendering->Done())
          fill(*note.header);
        if (run.queued == 0)
          close();
        break;
      case WOM_FAILED:
        run.why = "the output stopped: " + Utf8(MMErrorMessage(static_cast<std::uint16_t>(note.error)));
        run.aborting = true;
        device_.waveOutReset(run.handle);
        if (run.queued == 0)
          close();
        break;
      case MM_WOM_CLOSE:
        run.closed = true;
        break;
      default:
        break;
      }
    });
    {
      // Set before Start is let go, so that a Stop right after Start is not dropped.
      std::lock_guard<std::mutex> hold(lock_);
      loop_ = &loop;
      run_ = &run;
    }
    {
      std::lock_guard<std::mutex> hold(ready_lock);
      is_ready = true;
    }
    ready.notify_one();

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(request.outputs);
    format.nSamplesPerSec = static_cast<std::uint32_t>(request.rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<std::uint16_t>(2 * request.outputs);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const MMRESULT opened = device_.waveOutOpen(&run.handle, 0, &format, &target);
    if (opened != MMSYSERR_NOERROR) {
      run.why = opened == MMSYSERR_ALLOCATED
                    ? "the output is busy: something else plays on it"
                    : "the output did not open: " + Utf8(MMErrorMessage(static_cast<std::uint16_t>(opened)));
      // Start returns empty all the same; the reason goes out through `ended`.
      run.closed = true;
    } else {
      for (std::size_t i = 0; i < kBlocks; ++i) {
        WAVEHDR& h = run.headers[i];
        h.lpData = reinterpret_cast<char*>(run.samples.data() + i * kBlockFrames * static_cast<std::size_t>(request.outputs));
        h.dwBufferLength = static_cast<std::uint32_t>(kBlockFrames * static_cast<std::size_t>(request.outputs) * 2);
        device_.waveOutPrepareHeader(run.handle, &h, sizeof h);
      }
      for (WAVEHDR& h : run.headers)
        if (!run.rendering->Done())
          fill(h);
      // With no block queued no MM_WOM_DONE would come to close the device.
      if (run.queued == 0)
        close();
      loop.RunUntil([&] { return run.closed; }, -1);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      loop_ = nullptr;
      run_ = nullptr;
    }
    device_.LeaveThread();
    // Before the report, so that its receiver finds Playing() false.
    running_.store(false);
    if (reports_.ended)
      reports_.ended(run.why);
  });
  std::unique_lock<std::mutex> wait(ready_lock);
  ready.wait(wait, [&] { return is_ready; });
  return {};
}
