#include "devices/rtaudio/backend.h"
#include "devices/rtaudio/converter.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rtaudio_backend {

namespace {

// RtAudio's error callback carries no user pointer, so each thread says
// where its errors go: the device thread for the duration of one RtAudio
// call, the audio thread from inside the stream callback.
struct CallErrors {
  bool fatal = false;
  RtAudioError::Type type = RtAudioError::UNSPECIFIED;
  std::string text;
};
thread_local CallErrors* tl_call_errors = nullptr;
thread_local StreamClient* tl_client = nullptr;

bool IsWarning(RtAudioError::Type type)
{
  return type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING;
}

// Collects the errors of the RtAudio calls made in its lifetime.
class CollectErrors {
public:
  CollectErrors() : outer_(tl_call_errors) { tl_call_errors = &errors_; }
  ~CollectErrors() { tl_call_errors = outer_; }
  CollectErrors(const CollectErrors&) = delete;
  CollectErrors& operator=(const CollectErrors&) = delete;
  const CallErrors& errors() const { return errors_; }

private:
  CallErrors errors_;
  CallErrors* outer_;
};

// A refused open, in the codes the window explains to the user.
MMRESULT OpenFailure(RtAudioError::Type type, const std::string& text)
{
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto says = [&](const char* words) { return lower.find(words) != std::string::npos; };
  if (type == RtAudioError::NO_DEVICES_FOUND)
    return MMSYSERR_NODRIVER;
  if (type == RtAudioError::INVALID_DEVICE || says("device parameter value is invalid"))
    return MMSYSERR_BADDEVICEID;
  if (type == RtAudioError::MEMORY_ERROR)
    return MMSYSERR_NOMEM;
  if (says("busy"))
    return MMSYSERR_ALLOCATED;
  if (says("sample rate") || says("format") || says("channels"))
    return WAVERR_BADFORMAT;
  return MMSYSERR_ERROR;
}

void OnRtAudioError(RtAudioError::Type type, const std::string& text)
{
  if (CallErrors* e = tl_call_errors) {
    if (!IsWarning(type) && !e->fatal) {
      e->fatal = true;
      e->type = type;
      e->text = text;
    }
    return;
  }
  if (StreamClient* c = tl_client) {
    if (IsWarning(type))
      c->HandOverFailed();
    else
      c->StreamFailed(MMSYSERR_ERROR);
  }
}

std::int64_t SteadyNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A JACK stream whose process callback has not run for this long has lost
// its server (JACK calls it every period, some 23 ms).
constexpr int kSilentJackMs = 1500;

// One RtAudio output stream on the target's device.
class RtAudioStream final : public AudioStream {
public:
  explicit RtAudioStream(std::shared_ptr<SoundTarget> target) : target_(std::move(target)) {}
  ~RtAudioStream() override { Close(); }
  RtAudioStream(const RtAudioStream&) = delete;
  RtAudioStream& operator=(const RtAudioStream&) = delete;

  MMRESULT Open(StreamClient& client) override;
  MMRESULT Start() override;
  void Abort() override;
  void Drain() override;
  void Close() override;
  bool Lost() override;

private:
  static int OnAudio(void* out, void* in, unsigned frames, double time, RtAudioStreamStatus status, void* user);
  int RenderWidened(void* out, unsigned frames);
  MMRESULT OpenOn(const OutputDevice& device, bool pinned);
  bool IsOpenOn(const OutputDevice& device, bool pinned);

  std::shared_ptr<SoundTarget> target_;
  std::unique_ptr<RtAudio> rt_;
  std::unique_ptr<PulseOutput> pulse_;  // PulseAudio's streams, in place of RtAudio's (see pulse.cpp)
  RtAudio::Api api_ = RtAudio::UNSPECIFIED;
  StreamClient* client_ = nullptr;
  // Whether the stream's output reaches its device. A JACK client is
  // connected to the device only after it is activated: what it plays in
  // between is lost, so the queue waits until the connections stand.
  std::atomic<bool> wired_{false};
  std::atomic<std::int64_t> last_callback_ns_{0};
  std::uint32_t latency_frames_ = 0;  // at the stream's rate
  // Where the output cannot take 44100 Hz: the stream plays at its rate,
  // converted (see converter.h); the client still renders 44100 Hz.
  unsigned rate_ = 44100;
  std::size_t frame_bytes_ = 4;
  std::unique_ptr<RateConverter> converter_;
  RateConverter::Source pull_;
  // An exact format the system takes only in a wider sample format (JACK's
  // floats, 24-bit in 32): rendered here, then widened without loss.
  RtAudioFormat device_format_ = RTAUDIO_SINT16;
  bool widen_ = false;
  std::vector<char> scratch_;
  unsigned scratch_frames_ = 0;
  bool started_ = false;
  bool lost_ = false;
};

}  // namespace

namespace {

// The desktop's default output now: the first system with an output lists
// its devices, and no other system is asked.
std::optional<OutputDevice> DesktopDefault()
{
  for (const std::string& system : SoundSystems()) {
    std::vector<OutputDevice> outputs = SystemOutputs(system);
    if (const OutputDevice* d = MarkDesktopDefault(outputs))
      return *d;
  }
  return std::nullopt;
}

int RtAudioStream::OnAudio(void* out, void* /*in*/, unsigned frames, double /*time*/, RtAudioStreamStatus /*status*/,
                           void* user)
{
  auto* self = static_cast<RtAudioStream*>(user);
  tl_client = self->client_;
  self->last_callback_ns_.store(SteadyNs(), std::memory_order_relaxed);
  if (!self->wired_.load(std::memory_order_acquire)) {
    std::memset(out, 0, std::size_t{frames} * self->frame_bytes_);
    return 0;
  }
  if (!self->pulse_) {  // PulseAudio's own output says it per write
    if (self->api_ == RtAudio::LINUX_ALSA) {
      // RtAudio reads ALSA's delay after each write, on this thread; a
      // period has played since.
      const long delay = self->rt_->getStreamLatency() - static_cast<long>(frames);
      self->latency_frames_ = static_cast<std::uint32_t>(std::max(0L, delay));
    }
    if (self->converter_)
      return self->converter_->Pull(out, frames, self->pull_);
    self->client_->HeardAfter(self->latency_frames_);
    if (self->widen_)
      return self->RenderWidened(out, frames);
  }
  return self->client_->Render(out, frames);
}

namespace {

std::int32_t S24At(const unsigned char* p)
{
  const std::uint32_t u = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  return static_cast<std::int32_t>(u << 8) >> 8;
}

}  // namespace

// In pieces of the scratch's size: a JACK period may grow after the open.
int RtAudioStream::RenderWidened(void* out, unsigned frames)
{
  const StreamFormat& f = client_->Format();
  constexpr std::size_t out_sample = 4;  // floats or 32-bit
  int result = 0;
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min(frames - done, scratch_frames_);
    if (result == 0)
      result = client_->Render(scratch_.data(), n);
    const std::size_t samples = std::size_t{n} * f.channels;
    char* to = static_cast<char*>(out) + std::size_t{done} * f.channels * out_sample;
    const auto* from = reinterpret_cast<const unsigned char*>(scratch_.data());
    for (std::size_t i = 0; i < samples; ++i) {
      if (f.sample == StreamFormat::Sample::kS16) {
        std::int16_t v;
        std::memcpy(&v, from + 2 * i, 2);
        const float x = static_cast<float>(v) / 32768.f;
        std::memcpy(to + 4 * i, &x, 4);
      } else if (device_format_ == RTAUDIO_FLOAT32) {
        const float x = static_cast<float>(S24At(from + 3 * i)) / 8388608.f;
        std::memcpy(to + 4 * i, &x, 4);
      } else {
        const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(S24At(from + 3 * i)) << 8);
        std::memcpy(to + 4 * i, &v, 4);
      }
    }
    done += n;
  }
  return result;
}

MMRESULT RtAudioStream::OpenOn(const OutputDevice& device, bool pinned)
{
  Close();
  if (device.system == "pulse") {
    // A chosen sink by its name, and no other; the default as the server
    // has it, followed wherever the server takes it.
    if (pinned && device.key.empty())
      return MMSYSERR_BADDEVICEID;
    api_ = RtAudio::LINUX_PULSE;
    pulse_ = std::make_unique<PulseOutput>(
        *client_, [this](void* out, unsigned frames) { return OnAudio(out, nullptr, frames, 0, 0, this); });
    return pulse_->Open(pinned ? &device : nullptr);
  }
  CollectErrors call;
  try {
    api_ = ApiOf(device.system);
    rt_ = std::make_unique<RtAudio>(api_);
    rt_->showWarnings(false);
    // A JACK server plays at its one rate; an ALSA device lists its own.
    // Where the classic 44100 Hz is not among them the stream plays at the
    // device's preferred rate, converted; an exact format plays as it is,
    // or the device says what it takes.
    const StreamFormat& f = client_->Format();
    const bool jack = api_ == RtAudio::UNIX_JACK;
    rate_ = f.rate;
    RtAudio::DeviceInfo info;
    if (device.index < rt_->getDeviceCount())
      info = rt_->getDeviceInfo(device.index);
    const auto& rates = info.sampleRates;
    const bool takes_rate = rates.empty() || std::find(rates.begin(), rates.end(), f.rate) != rates.end();
    const unsigned preferred = info.preferredSampleRate ? info.preferredSampleRate : rates.empty() ? 0 : rates.back();
    const RtAudioFormat native = info.nativeFormats;
    // Ours as the device takes it: JACK carries floats, which hold 16 and
    // 24 bits exactly; a card its own formats, 24 bits also in 32.
    RtAudioFormat as = f.sample == StreamFormat::Sample::kS16 ? RTAUDIO_SINT16
                       : f.sample == StreamFormat::Sample::kF32 ? RTAUDIO_FLOAT32
                                                                 : RTAUDIO_SINT32;
    if (jack)
      as = f.exact ? RTAUDIO_FLOAT32 : RTAUDIO_SINT16;
    const bool takes_sample = jack || !f.exact || (native & as);
    if (f.exact && (!takes_rate || f.channels > info.outputChannels || !takes_sample)) {
      StreamFormat takes;
      takes.rate = takes_rate ? f.rate : preferred;
      takes.channels = info.outputChannels;
      takes.sample = jack || (native & RTAUDIO_FLOAT32) ? StreamFormat::Sample::kF32
                     : (native & RTAUDIO_SINT32)        ? StreamFormat::Sample::kS24
                                                        : StreamFormat::Sample::kS16;
      client_->OutputTakes(Describe(takes));
      return WAVERR_BADFORMAT;
    }
    if (!takes_rate && !f.exact) {
      if (f.sample != StreamFormat::Sample::kS16 || !preferred)
        return WAVERR_BADFORMAT;  // the converter takes 16-bit sound
      rate_ = preferred;
    }
    const bool converted = rate_ != f.rate;
    if (converted && jack)
      as = RTAUDIO_FLOAT32;
    device_format_ = as;
    widen_ = f.exact && (as == RTAUDIO_FLOAT32 || as == RTAUDIO_SINT32) && f.sample != StreamFormat::Sample::kF32;
    frame_bytes_ = std::size_t{f.channels} * (as == RTAUDIO_SINT16 ? 2 : 4);
    RtAudio::StreamParameters params;
    params.deviceId = device.index;
    params.nChannels = f.channels;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.numberOfBuffers = kCallbackBuffers;
    options.streamName = "Quorvox";
    // As long a callback at any rate as at 44100 Hz; never 0: PulseAudio
    // loops on write errors then.
    unsigned frames = static_cast<unsigned>(std::uint64_t{kFramesPerCallback} * rate_ / 44100);
    rt_->openStream(&params, nullptr, as, rate_, &frames, &OnAudio, this, &options, &OnRtAudioError);
    if (converted) {
      converter_ = std::make_unique<RateConverter>(
          f.rate, rate_, f.channels, jack ? RateConverter::Sample::kFloat32 : RateConverter::Sample::kInt16);
      if (!converter_->Valid())
        return MMSYSERR_NOMEM;
      client_->Converts(RateConverter::Describe(f.rate, rate_));
    }
    if (widen_) {
      scratch_frames_ = std::max(frames, 4096u);
      scratch_.assign(std::size_t{scratch_frames_} * f.FrameBytes(), 0);
    }
  } catch (const RtAudioError& e) {
    return OpenFailure(e.getType(), e.what());
  }
  if (call.errors().fatal)
    return OpenFailure(call.errors().type, call.errors().text);
  if (!rt_->isStreamOpen())
    return MMSYSERR_ERROR;
  // ALSA takes the nearest rate a device has: one not asked for would
  // play too fast or too slow.
  if (rt_->getStreamSampleRate() != rate_)
    return WAVERR_BADFORMAT;
  // The frames the system holds ahead of each callback's first: JACK's fixed
  // at the open, ALSA's nothing until the first write.
  latency_frames_ = static_cast<std::uint32_t>(std::max(0L, rt_->getStreamLatency()));
  if (converter_) {
    // Each pull's frames are heard after the system's latency and where
    // the converter puts them, in the client's frames at 44100 Hz.
    pull_ = [this](std::int16_t* in, unsigned frames, double out_ahead) {
      client_->HeardAfter(static_cast<std::uint32_t>(
          std::max(0.0, (latency_frames_ + out_ahead) * client_->Format().rate / rate_)));
      return client_->Render(in, frames);
    };
  }
  return MMSYSERR_NOERROR;
}

// Whether the open stream plays on `device`, and, unpinned, on what is
// still its system's default, as the listing the open made says.
bool RtAudioStream::IsOpenOn(const OutputDevice& device, bool pinned)
{
  if (pulse_)
    return true;  // its open found the sink by name, or follows the default
  CollectErrors call;
  try {
    const RtAudio::DeviceInfo info = rt_->getDeviceInfo(device.index);
    return info.outputChannels > 0 && info.name == device.name &&
           (pinned || !device.system_default || info.isDefaultOutput);
  } catch (const RtAudioError&) {
    return false;
  }
}

MMRESULT RtAudioStream::Open(StreamClient& client)
{
  client_ = &client;
  std::optional<OutputDevice> device;
  bool pinned = false;
  {
    const std::lock_guard<std::mutex> lock(target_->m);
    pinned = target_->chosen.has_value();
    device = pinned ? target_->chosen : target_->last;
  }
  // The default found last is tried first only where it is the desktop
  // server's, whose listings cost the most; a server that has come since
  // takes over from JACK or ALSA.
  if (!pinned && device && device->system != SoundSystems().front())
    device.reset();
  if (!device)
    device = DesktopDefault();
  if (!device)
    return MMSYSERR_NODRIVER;

  MMRESULT result = OpenOn(*device, pinned);
  if (result == WAVERR_BADFORMAT || result == MMSYSERR_ALLOCATED)
    return result;  // the device is there and refuses
  if (result != MMSYSERR_NOERROR || !IsOpenOn(*device, pinned)) {
    // The devices changed since the index was taken: find the device again.
    const std::string system = device->system;
    Close();
    std::vector<OutputDevice> outputs = SystemOutputs(system);
    std::optional<OutputDevice> again;
    if (pinned) {
      for (const OutputDevice& d : outputs)
        if (device->key.empty() ? d.name == device->name : d.key == device->key)
          again = d;
    } else {
      again = DesktopDefault();
    }
    if (!again) {
      // Nothing to play on at all reads as no driver, whatever the open said.
      if (!pinned || outputs.empty())
        return MMSYSERR_NODRIVER;
      return MMSYSERR_BADDEVICEID;
    }
    device = again;
    result = OpenOn(*device, pinned);
    if (result == MMSYSERR_NOERROR && !IsOpenOn(*device, pinned))
      result = MMSYSERR_BADDEVICEID;
    if (result != MMSYSERR_NOERROR) {
      Close();
      return result;
    }
  }
  const std::lock_guard<std::mutex> lock(target_->m);
  (pinned ? target_->chosen : target_->last) = *device;
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioStream::Start()
{
  CollectErrors call;
  const bool wired_after_start = api_ == RtAudio::UNIX_JACK;
  wired_.store(!wired_after_start, std::memory_order_release);
  if (pulse_) {
    started_ = true;
    last_callback_ns_.store(SteadyNs(), std::memory_order_relaxed);
    return pulse_->Start();
  }
  if (converter_)
    converter_->Clear();  // a new run: nothing of the last stays in the filter
  try {
    rt_->startStream();
  } catch (const RtAudioError&) {
    return MMSYSERR_ERROR;
  }
  if (call.errors().fatal)
    return MMSYSERR_ERROR;
  started_ = true;
  last_callback_ns_.store(SteadyNs(), std::memory_order_relaxed);
  wired_.store(true, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

void RtAudioStream::Abort()
{
  started_ = false;
  if (pulse_) {
    pulse_->Abort();
    return;
  }
  if (!rt_ || lost_ || !rt_->isStreamRunning())
    return;
  CollectErrors call;  // a dead server cannot flush; stopped is stopped
  try {
    rt_->abortStream();
  } catch (const RtAudioError&) {
  }
}

void RtAudioStream::Drain()
{
  started_ = false;
  if (pulse_) {
    pulse_->Drain();
    return;
  }
  if (!rt_ || lost_ || !rt_->isStreamRunning())
    return;
  CollectErrors call;
  try {
    rt_->stopStream();
  } catch (const RtAudioError&) {
  }
}

// A JACK server that shuts down tells no error callback: RtAudio closes the
// stream from a thread of its own (which can take long on a loaded machine),
// and the process callbacks stop. Either means the output is gone.
bool RtAudioStream::Lost()
{
  if (!started_ || !rt_ || api_ != RtAudio::UNIX_JACK)
    return false;
  const std::int64_t silent_ns = SteadyNs() - last_callback_ns_.load(std::memory_order_relaxed);
  lost_ = lost_ || !rt_->isStreamOpen() || silent_ns > std::int64_t{kSilentJackMs} * 1'000'000;
  return lost_;
}

void RtAudioStream::Close()
{
  started_ = false;
  if (pulse_) {
    pulse_->Close();
    pulse_.reset();
  }
  if (!rt_)
    return;
  if (lost_) {
    // RtAudio may be closing the stream itself: closing it here as well
    // would free it twice. Wait for that close; if it never comes (a server
    // frozen rather than gone), leave the stream to RtAudio for good.
    for (int i = 0; i < kSilentJackMs / 10 && rt_->isStreamOpen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (rt_->isStreamOpen()) {
      [[maybe_unused]] RtAudio* left = rt_.release();
      return;
    }
  }
  Abort();
  CollectErrors call;
  try {
    if (rt_->isStreamOpen())
      rt_->closeStream();
  } catch (const RtAudioError&) {
  }
  rt_.reset();
  converter_.reset();
}

}  // namespace

std::unique_ptr<AudioStream> MakeStream(std::shared_ptr<SoundTarget> target)
{
  return std::make_unique<RtAudioStream>(std::move(target));
}

}  // namespace rtaudio_backend
