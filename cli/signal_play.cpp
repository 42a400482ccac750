// A measurement signal played on a sound system's output, on this thread
// with a Loop: four chunks of 100 ms in the device, each refilled as it
// comes back. Ctrl+C or SIGTERM fades the sound out (--fade) and ends the
// play once that is heard. The signal is made at the output's own rate
// unless --rate says otherwise, and reaches the output exactly as made:
// an output that cannot take its rate, format or outputs is named with
// what it takes, in one line, and nothing plays.
#include <atomic>
#include <optional>
#include <csignal>
#include <cstring>
#include <vector>

#include "cli/signal_render.h"
#include "cli/status_line.h"
#include "devices/device_choice.h"
#include "devices/loop.h"
#include "devices/sound_module.h"
#include "devices/wake.h"
#include "devices/waveout_real.h"
#include "engine/messages.h"
#include "synth/signals/rendering.h"

namespace {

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

// The stream format of a signal, exactly as made.
StreamFormat FormatOf(const signals::Request& request)
{
  StreamFormat f;
  f.rate = static_cast<unsigned>(request.rate);
  f.sample = request.format == signals::SampleFormat::s16   ? StreamFormat::Sample::kS16
             : request.format == signals::SampleFormat::s24 ? StreamFormat::Sample::kS24
                                                         : StreamFormat::Sample::kF32;
  f.channels = static_cast<unsigned>(request.outputs);
  f.speakers = (1u << request.outputs) - 1;
  f.exact = true;
  return f;
}

}  // namespace

int PlaySignal(const SignalCommand& command, const std::string& device_text, const PlayOutput& output)
{
  if (!SoundBackEndLoads())
    return kExitFailed;  // its one line said why
  RealWaveOut device;
  // The output it plays on, chosen or the default, for its rate.
  std::vector<std::string> given_up;
  const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
  std::optional<OutputDevice> on;
  if (!device_text.empty()) {
    const DeviceChoice choice = ChooseOutputDevice(devices, device_text, given_up);
    if (!choice.device) {
      output.say(choice.error);
      return kExitBadInput;
    }
    device.ChooseDevice(*choice.device);
    on = *choice.device;
  } else {
    for (const OutputDevice& d : devices)
      if (d.is_default)
        on = d;
  }
  signals::Request request = command.request;
  if (!command.rate_given && on && on->rate)
    request.rate = static_cast<int>(on->rate);
  std::string why;
  const std::unique_ptr<signals::Rendering> rendering = signals::Rendering::Make(request, why);
  if (!rendering) {
    output.say(why);
    return kExitBadInput;
  }
  const StreamFormat format = FormatOf(request);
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

  // A tenth of a second a chunk, at any rate.
  const std::size_t chunk_frames = format.rate / 10;
  const std::size_t frame_bytes = format.FrameBytes();
  std::vector<std::vector<char>> buffers(kChunks, std::vector<char>(chunk_frames * frame_bytes));
  std::vector<WAVEHDR> headers(kChunks);
  std::vector<std::int32_t> steps(chunk_frames * format.channels);
  std::vector<float> floats(format.sample == StreamFormat::Sample::kF32 ? chunk_frames * format.channels : 0);
  HWAVEOUT handle = 0;
  bool opened = false, closed = false;
  int queued = 0;
  MMRESULT failure = 0;
  std::uint64_t written = 0;
  // Fills a header with the next chunk and writes it; false at the end.
  const auto queue = [&](WAVEHDR& h) {
    const std::size_t frames = format.sample == StreamFormat::Sample::kF32
                                   ? rendering->NextFloats(floats.data(), chunk_frames)
                                   : rendering->NextInts(steps.data(), chunk_frames);
    if (frames == 0)
      return false;
    const std::size_t samples = frames * format.channels;
    if (format.sample == StreamFormat::Sample::kF32) {
      std::memcpy(h.lpData, floats.data(), samples * 4);
    } else if (format.sample == StreamFormat::Sample::kS16) {
      for (std::size_t i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(steps[i]);
        std::memcpy(h.lpData + 2 * i, &v, 2);
      }
    } else {
      for (std::size_t i = 0; i < samples; ++i)
        for (int b = 0; b < 3; ++b)
          h.lpData[3 * i + b] = static_cast<char>((static_cast<std::uint32_t>(steps[i]) >> (8 * b)) & 0xFF);
    }
    h.dwBufferLength = static_cast<std::uint32_t>(frames * frame_bytes);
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
        headers[i].lpData = buffers[i].data();
        headers[i].dwBufferLength = static_cast<std::uint32_t>(buffers[i].size());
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
  const MMRESULT open = device.OpenFormat(&handle, format, &target);
  if (open != MMSYSERR_NOERROR) {
    stop_wake.store(nullptr);
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    const std::string takes = device.OutputTakes();
    if (open == WAVERR_BADFORMAT && !takes.empty())
      output.say("the output plays " + takes + " and cannot take " + Describe(format) +
                 " as it is: --rate, --format and --outputs ask for what it takes");
    else
      output.say("no sound output opened (" + OneLine(ErrorText(open)) +
                 "): 'quorvox --list-devices' lists the outputs Quorvox sees");
    return kExitFailed;
  }
  if (output.verbose)
    output.say(RouteLine(device.Conversion(), format));
  bool stopping = false;
  StatusLineOut status(output.status);
  while (!closed) {
    loop.RunUntil([&] { return closed || (stop_asked && !stopping); }, kTickMs);
    if (stop_asked && !stopping) {
      stopping = true;
      rendering->Stop();
    }
    if (opened && !closed) {
      const std::int64_t played = device.PlayedFrame();
      // The status line counts seconds at the classic rate.
      const std::int64_t heard = played < 0 ? played : played * 44100 / format.rate;
      status.Draw(StatusLine(heard, request.name));
    }
  }
  status.End();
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
