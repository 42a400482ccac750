// A measurement signal played on a sound system's output, on this thread
// with a Loop: four chunks of 100 ms in the device, each refilled as it
// comes back. Ctrl+C or SIGTERM fades the sound out (--fade) and ends the
// play once that is heard. The devices play 44100 Hz, 16 bits, stereo: a
// signal asked for otherwise is refused in one line.
#include <atomic>
#include <csignal>
#include <cstring>
#include <vector>

#include "cli/signal_render.h"
#include "devices/device_choice.h"
#include "devices/loop.h"
#include "devices/sound_module.h"
#include "devices/wake.h"
#include "devices/waveout_real.h"
#include "engine/messages.h"
#include "synth/signals/rendering.h"

namespace {

constexpr std::size_t kChunkFrames = 4410;
constexpr int kChunks = 4;
constexpr int kTickMs = 100;

std::atomic<const WakeUp*> stop_wake{nullptr};

extern "C" void AskSignalToStop(int)
{
  if (const WakeUp* w = stop_wake.load())
    w->Signal();
}

std::string OneLine(std::string text)
{
  for (char& c : text)
    if (c == '\r' || c == '\n')
      c = ' ';
  return text;
}

}  // namespace

int PlaySignal(const SignalCommand& command, const std::string& device_text, const PlayOutput& output)
{
  const signals::Spec& spec = command.spec;
  if (spec.rate != 44100 || spec.format != signals::SampleFormat::s16 || spec.outputs != 2) {
    output.say("a play plays at 44100 Hz, s16, on 2 outputs, as the sound devices do for now; --render writes "
               "--rate, --format and --outputs to a file");
    return kExitBadInput;
  }
  std::string why;
  const std::unique_ptr<signals::Rendering> rendering = signals::Rendering::Make(spec, why);
  if (!rendering) {
    output.say(why);
    return kExitBadInput;
  }
  if (!SoundBackEndLoads())
    return kExitFailed;  // its one line said why
  RealWaveOut device;
  if (!device_text.empty()) {
    std::vector<std::string> given_up;
    const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
    const DeviceChoice choice = ChooseOutputDevice(devices, device_text, given_up);
    if (!choice.device) {
      output.say(choice.error);
      return kExitBadInput;
    }
    device.ChooseDevice(*choice.device);
  }
  Loop loop;
  WakeUp stop;
  if (!loop.Valid() || !stop.Valid()) {
    output.say("cannot play: the system gave no event handle");
    return kExitFailed;
  }
  bool stop_asked = false;
  const auto watch = loop.Listen(stop, [&] {
    stop.Clear();
    stop_asked = true;
  });
  stop_wake.store(&stop);
  const auto old_int = std::signal(SIGINT, AskSignalToStop);
  const auto old_term = std::signal(SIGTERM, AskSignalToStop);

  std::vector<std::vector<std::int16_t>> buffers(kChunks, std::vector<std::int16_t>(kChunkFrames * 2));
  std::vector<WAVEHDR> headers(kChunks);
  std::vector<std::int32_t> steps(kChunkFrames * 2);
  HWAVEOUT handle = 0;
  bool opened = false, closed = false;
  int queued = 0;
  MMRESULT failure = 0;
  std::uint64_t written = 0;
  // Fills a header with the next chunk and writes it; false at the end.
  const auto queue = [&](WAVEHDR& h) {
    const std::size_t frames = rendering->NextInts(steps.data(), kChunkFrames);
    if (frames == 0)
      return false;
    auto* samples = reinterpret_cast<std::int16_t*>(h.lpData);
    for (std::size_t i = 0; i < frames * 2; ++i)
      samples[i] = static_cast<std::int16_t>(steps[i]);
    h.dwBufferLength = static_cast<std::uint32_t>(frames * 4);
    if (device.waveOutWrite(handle, &h, sizeof h) != MMSYSERR_NOERROR)
      return false;
    written += frames;
    ++queued;
    return true;
  };
  const auto finish = [&] {
    device.waveOutReset(handle);
    for (WAVEHDR& h : headers)
      device.waveOutUnprepareHeader(handle, &h, sizeof h);
    device.waveOutClose(handle);
  };
  LoopWaveOutTarget target(loop, [&](const WaveOutNote& note) {
    if (note.message == MM_WOM_OPEN) {
      opened = true;
      for (int i = 0; i < kChunks; ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<char*>(buffers[i].data());
        headers[i].dwBufferLength = static_cast<std::uint32_t>(kChunkFrames * 4);
        device.waveOutPrepareHeader(handle, &headers[i], sizeof headers[i]);
        queue(headers[i]);
      }
      if (queued == 0)
        finish();
    } else if (note.message == MM_WOM_DONE) {
      --queued;
      if (!queue(*note.header) && queued == 0)
        finish();
    } else if (note.message == MM_WOM_CLOSE) {
      closed = true;
    } else if (note.message == WOM_FAILED) {
      failure = note.error ? note.error : MMSYSERR_ERROR;
      finish();
    }
  });
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  const MMRESULT open = device.waveOutOpen(&handle, 0, &format, &target);
  if (open != MMSYSERR_NOERROR) {
    stop_wake.store(nullptr);
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    output.say("no sound output opened (" + OneLine(ErrorText(open)) +
               "): 'quorvox --list-devices' lists the outputs Quorvox sees");
    return kExitFailed;
  }
  bool stopping = false;
  bool shown = false;
  while (!closed) {
    loop.RunUntil([&] { return closed || (stop_asked && !stopping); }, kTickMs);
    if (stop_asked && !stopping) {
      stopping = true;
      rendering->Stop();
    }
    if (output.status && opened && !closed) {
      const std::int64_t heard = device.PlayedFrame();
      std::fprintf(output.status, "\r%s   ", StatusLine(heard, spec.name).c_str());
      std::fflush(output.status);
      shown = true;
    }
  }
  if (shown)
    std::fputc('\n', output.status);
  device.LeaveThread();
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  stop_wake.store(nullptr);
  if (failure) {
    output.say("the sound was interrupted: the sound device stopped working (" + OneLine(ErrorText(failure)) + ")");
    return kExitInterrupted;
  }
  return kExitDone;
}
