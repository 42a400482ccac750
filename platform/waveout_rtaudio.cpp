#include "platform/waveout_rtaudio.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <rtaudio/RtAudio.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/waveout_ring.h"

namespace {

std::int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// RtAudio's error callback carries no user pointer, so each thread says
// where its errors go: the UI thread for the duration of one RtAudio call,
// the audio thread from inside the stream callback.
struct CallErrors {
  bool fatal = false;
  RtAudioError::Type type = RtAudioError::UNSPECIFIED;
  std::string text;
};
thread_local CallErrors* tl_call_errors = nullptr;
thread_local RtAudioWaveOut::Impl* tl_audio_device = nullptr;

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

// Failures reported from the audio thread: this many callbacks in a row
// whose hand-over failed means the output is gone (a dead server fails every
// write at once, thousands a second; an underrun fails one).
constexpr int kFailedHandOvers = 8;

struct Segment {
  WAVEHDR* header;
  const std::int16_t* samples;  // interleaved stereo
  std::uint32_t frames;
  std::uint32_t passes;         // kEndlessLoops for ever
};

void OnRtAudioError(RtAudioError::Type type, const std::string& text);
int OnAudio(void* out, void* in, unsigned frames, double time, RtAudioStreamStatus status, void* user);

}  // namespace

struct RtAudioWaveOut::Impl {
  Impl() : queued(kQueueCapacity), finished(kQueueCapacity) {}

  // UI side.
  QString chosen;
  std::unique_ptr<RtAudio> rt;
  HWAVEOUT handle = 0;
  HWAVEOUT last_handle = 0;
  QPointer<QObject> target;
  int wake_fd = -1;
  std::unique_ptr<QSocketNotifier> wake;
  int outstanding = 0;          // written and not yet given back
  bool running = false;         // the stream was started and not stopped by us
  bool failure_posted = false;

  // Written by the UI, played by the audio thread.
  SpscRing<Segment> queued;
  // Played by the audio thread, given back by the UI.
  SpscRing<WAVEHDR*> finished;

  // Audio side; the UI touches these only while the callback is halted.
  std::uint32_t frame = 0;      // next frame of the front segment's pass
  std::uint32_t passes_played = 0;
  unsigned seen_write_errors = 0;
  int failed_run = 0;

  // Shared. `halted` and `busy` pair up so that the UI knows the callback is
  // out of the queues: both are stored before the other is read.
  std::atomic<bool> halted{true};
  std::atomic<bool> busy{false};
  std::atomic<bool> failed{false};
  std::atomic<MMRESULT> failure_code{0};
  std::atomic<unsigned> write_errors{0};
  std::atomic<std::int64_t> started_ns{0};
  std::atomic<std::int64_t> first_hand_over_ns{0};
  std::atomic<std::uint64_t> underruns{0};

  bool Valid(HWAVEOUT h) const { return h != 0 && h == handle; }

  // Audio thread.
  int Render(std::int16_t* out, unsigned frames);
  void OnAudioError(RtAudioError::Type type);
  void Fail(MMRESULT code);
  void Signal();

  // UI thread.
  MMRESULT Open(HWAVEOUT* phwo, QObject* target_);
  void Start();
  void Halt();
  void Stop();
  void Drain();
  void GiveBack(WAVEHDR* header);
  void Post(unsigned message, WAVEHDR* header = nullptr, MMRESULT error = 0);
  void Shutdown();
};

namespace {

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
  if (RtAudioWaveOut::Impl* d = tl_audio_device)
    d->OnAudioError(type);
}

int OnAudio(void* out, void* /*in*/, unsigned frames, double /*time*/, RtAudioStreamStatus /*status*/, void* user)
{
  auto* d = static_cast<RtAudioWaveOut::Impl*>(user);
  tl_audio_device = d;
  return d->Render(static_cast<std::int16_t*>(out), frames);
}

}  // namespace

// ---- Audio thread: copies, counts, signals. No locks, no allocation.

int RtAudioWaveOut::Impl::Render(std::int16_t* out, unsigned frames)
{
  busy.store(true);
  if (halted.load() || failed.load()) {
    std::memset(out, 0, std::size_t{frames} * 4);
    const bool stop = !halted.load();
    busy.store(false);
    return stop ? 2 : 0;  // 2: RtAudio aborts the stream, no spinning on a dead server
  }

  // Errors reported since the last callback belong to its hand-over. Hold
  // the queue while hand-overs fail, so nothing counts as played that was not.
  const unsigned errors = write_errors.load(std::memory_order_relaxed);
  if (errors != seen_write_errors) {
    seen_write_errors = errors;
    std::memset(out, 0, std::size_t{frames} * 4);
    const bool gone = ++failed_run >= kFailedHandOvers;
    if (gone)
      Fail(MMSYSERR_NODRIVER);
    busy.store(false);
    return gone ? 2 : 0;
  }
  failed_run = 0;

  unsigned done = 0;
  bool any_finished = false;
  while (done < frames) {
    Segment* s = queued.Front();
    if (!s)
      break;
    const std::uint32_t take = std::min(frames - done, s->frames - frame);
    if (take > 0) {
      std::memcpy(out + 2 * std::size_t{done}, s->samples + 2 * std::size_t{frame}, std::size_t{take} * 4);
      if (first_hand_over_ns.load(std::memory_order_relaxed) == 0)
        first_hand_over_ns.store(NowNs(), std::memory_order_relaxed);
      done += take;
      frame += take;
    }
    if (frame < s->frames)
      continue;
    frame = 0;
    // An empty buffer ends at once, looping or not: it has nothing to repeat.
    if (s->frames == 0 || (s->passes != kEndlessLoops && ++passes_played >= s->passes)) {
      passes_played = 0;
      finished.Push(s->header);  // cannot be full: the UI caps what is outstanding
      queued.Pop();
      any_finished = true;
    }
  }
  if (done < frames) {
    std::memset(out + 2 * std::size_t{done}, 0, std::size_t{frames - done} * 4);  // underrun: silence
    underruns.fetch_add(1, std::memory_order_relaxed);
  }
  if (any_finished)
    Signal();
  busy.store(false);
  return 0;
}

void RtAudioWaveOut::Impl::OnAudioError(RtAudioError::Type type)
{
  if (IsWarning(type))
    write_errors.fetch_add(1, std::memory_order_relaxed);
  else
    Fail(MMSYSERR_ERROR);
}

void RtAudioWaveOut::Impl::Fail(MMRESULT code)
{
  if (failed.load())
    return;
  failure_code.store(code);
  failed.store(true);
  Signal();
}

void RtAudioWaveOut::Impl::Signal()
{
  const std::uint64_t one = 1;
  // Non-blocking; a full counter still wakes the UI.
  [[maybe_unused]] const auto n = ::write(wake_fd, &one, sizeof one);
}

// ---- UI thread.

MMRESULT RtAudioWaveOut::Impl::Open(HWAVEOUT* phwo, QObject* target_)
{
  CollectErrors call;
  try {
    rt = std::make_unique<RtAudio>();
    rt->showWarnings(false);
    const unsigned count = rt->getDeviceCount();
    if (count == 0)
      return MMSYSERR_NODRIVER;

    std::vector<RtAudio::DeviceInfo> infos;
    for (unsigned i = 0; i < count; ++i)
      infos.push_back(rt->getDeviceInfo(i));
    unsigned id = count;
    if (chosen.isEmpty()) {
      id = rt->getDefaultOutputDevice();
      // Some systems name no default, or a monitor; take the first output then.
      if (id >= count || infos[id].outputChannels == 0) {
        const auto it = std::find_if(infos.begin(), infos.end(), [](const auto& i) { return i.outputChannels > 0; });
        if (it == infos.end())
          return MMSYSERR_NODRIVER;
        id = static_cast<unsigned>(it - infos.begin());
      }
    } else {
      bool numeric = false;
      const unsigned index = chosen.toUInt(&numeric);
      if (numeric && index < count) {
        id = index;
      } else {
        for (unsigned i = 0; i < count && id == count; ++i)
          if (QString::fromStdString(infos[i].name) == chosen)
            id = i;
        for (unsigned i = 0; i < count && id == count; ++i)
          if (QString::fromStdString(infos[i].name).contains(chosen, Qt::CaseInsensitive))
            id = i;
      }
      if (id >= count)
        return MMSYSERR_BADDEVICEID;
    }
    const RtAudio::DeviceInfo& info = infos[id];
    if (info.probed && info.outputChannels < 2)
      return info.outputChannels == 0 ? MMSYSERR_BADDEVICEID : WAVERR_BADFORMAT;
    if (info.probed && !info.sampleRates.empty() &&
        std::find(info.sampleRates.begin(), info.sampleRates.end(), 44100u) == info.sampleRates.end())
      return WAVERR_BADFORMAT;

    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0)
      return MMSYSERR_ERROR;

    queued.Clear();
    finished.Clear();
    frame = 0;
    passes_played = 0;
    failed_run = 0;
    write_errors.store(0);
    seen_write_errors = 0;
    underruns.store(0);
    failed.store(false);
    failure_code.store(0);
    halted.store(true);

    RtAudio::StreamParameters params;
    params.deviceId = id;
    params.nChannels = 2;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.numberOfBuffers = kCallbackBuffers;
    options.streamName = "Quorvox";
    unsigned frames = kFramesPerCallback;  // never 0: PulseAudio loops on write errors then
    rt->openStream(&params, nullptr, RTAUDIO_SINT16, 44100, &frames, &OnAudio, this, &options, &OnRtAudioError);
  } catch (const RtAudioError& e) {
    return OpenFailure(e.getType(), e.what());
  }
  if (call.errors().fatal)
    return OpenFailure(call.errors().type, call.errors().text);
  if (!rt->isStreamOpen())
    return MMSYSERR_ERROR;

  wake = std::make_unique<QSocketNotifier>(wake_fd, QSocketNotifier::Read);
  QObject::connect(wake.get(), &QSocketNotifier::activated, wake.get(), [this] {
    std::uint64_t count;
    [[maybe_unused]] const auto n = ::read(wake_fd, &count, sizeof count);
    Drain();
  });
  handle = ++last_handle;
  target = target_;
  outstanding = 0;
  running = false;
  failure_posted = false;
  *phwo = handle;
  Post(MM_WOM_OPEN);
  return MMSYSERR_NOERROR;
}

void RtAudioWaveOut::Impl::Start()
{
  // The callback is halted and the stream stopped: its state is ours to set.
  frame = 0;
  passes_played = 0;
  failed_run = 0;
  seen_write_errors = write_errors.load();
  first_hand_over_ns.store(0);
  started_ns.store(NowNs());
  halted.store(false);
  CollectErrors call;
  try {
    rt->startStream();
  } catch (const RtAudioError&) {
    Fail(MMSYSERR_ERROR);
    return;
  }
  if (call.errors().fatal)
    Fail(MMSYSERR_ERROR);
  else
    running = true;
}

void RtAudioWaveOut::Impl::Halt()
{
  halted.store(true);
  while (busy.load())
    std::this_thread::yield();  // the callback only copies: microseconds
}

// Halts the callback and stops the stream at once, dropping what the sound
// system has buffered.
void RtAudioWaveOut::Impl::Stop()
{
  Halt();
  if (running && rt && rt->isStreamRunning()) {
    CollectErrors call;  // a dead server cannot flush; stopped is stopped
    try {
      rt->abortStream();
    } catch (const RtAudioError&) {
    }
  }
  running = false;
}

void RtAudioWaveOut::Impl::Drain()
{
  while (WAVEHDR** h = finished.Front()) {
    WAVEHDR* header = *h;
    finished.Pop();
    GiveBack(header);
  }
  if (failed.load() && !failure_posted && handle) {
    failure_posted = true;
    Post(WOM_FAILED, nullptr, failure_code.load());
  }
}

void RtAudioWaveOut::Impl::GiveBack(WAVEHDR* header)
{
  --outstanding;
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  Post(MM_WOM_DONE, header);
}

void RtAudioWaveOut::Impl::Post(unsigned message, WAVEHDR* header, MMRESULT error)
{
  if (target)
    QCoreApplication::postEvent(target, new WaveOutEvent(message, handle, header, error));
}

// The one way down for an opened or half-opened device; posts nothing.
void RtAudioWaveOut::Impl::Shutdown()
{
  if (rt) {
    Stop();
    CollectErrors call;
    try {
      if (rt->isStreamOpen())
        rt->closeStream();
    } catch (const RtAudioError&) {
    }
    rt.reset();
  }
  wake.reset();
  if (wake_fd >= 0) {
    ::close(wake_fd);
    wake_fd = -1;
  }
  handle = 0;
  target = nullptr;
}

// ---- The interface.

RtAudioWaveOut::RtAudioWaveOut() : d_(std::make_unique<Impl>()) {}

RtAudioWaveOut::~RtAudioWaveOut()
{
  d_->target = nullptr;
  d_->Shutdown();
}

std::vector<OutputDevice> RtAudioWaveOut::OutputDevices()
{
  std::vector<OutputDevice> list;
  CollectErrors call;
  try {
    RtAudio rt;
    rt.showWarnings(false);
    const unsigned count = rt.getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
      const RtAudio::DeviceInfo info = rt.getDeviceInfo(i);
      if (info.outputChannels > 0)
        list.push_back({i, QString::fromStdString(info.name), info.isDefaultOutput});
    }
  } catch (const RtAudioError&) {
  }
  return list;
}

void RtAudioWaveOut::ChooseDevice(const QString& index_or_name) { d_->chosen = index_or_name; }

std::int64_t RtAudioWaveOut::StartedAtNs() const { return d_->started_ns.load(); }
std::int64_t RtAudioWaveOut::FirstHandOverNs() const { return d_->first_hand_over_ns.load(); }
std::uint64_t RtAudioWaveOut::Underruns() const { return d_->underruns.load(); }

MMRESULT RtAudioWaveOut::waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, QObject* target)
{
  if (const MMRESULT refused = CheckOpen(phwo, deviceId, format, target, d_->handle != 0))
    return refused;
  const MMRESULT result = d_->Open(phwo, target);
  if (result != MMSYSERR_NOERROR)
    d_->Shutdown();
  return result;
}

MMRESULT RtAudioWaveOut::waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!d_->Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkPrepared(header, size);
}

MMRESULT RtAudioWaveOut::waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!d_->Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  if (!(header->dwFlags & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  if (d_->failed.load())
    return MMSYSERR_NODRIVER;
  if (d_->outstanding >= kQueueCapacity)
    return MMSYSERR_NOMEM;

  const std::uint32_t passes = LoopsOnItself(*header) ? std::max<std::uint32_t>(header->dwLoops, 1) : 1;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  d_->queued.Push({header, reinterpret_cast<const std::int16_t*>(header->lpData), header->dwBufferLength / 4, passes});
  ++d_->outstanding;
  if (!d_->running)
    d_->Start();
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioWaveOut::waveOutReset(HWAVEOUT h)
{
  if (!d_->Valid(h))
    return MMSYSERR_INVALHANDLE;
  d_->Stop();
  // Played ones first, then the failure if it came before, then the rest.
  d_->Drain();
  while (Segment* s = d_->queued.Front()) {
    WAVEHDR* header = s->header;
    d_->queued.Pop();
    d_->GiveBack(header);
  }
  d_->frame = 0;
  d_->passes_played = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioWaveOut::waveOutClose(HWAVEOUT h)
{
  if (!d_->Valid(h))
    return MMSYSERR_INVALHANDLE;
  d_->Drain();
  if (!d_->queued.Empty())
    return WAVERR_STILLPLAYING;
  d_->Stop();
  d_->Drain();
  d_->Post(MM_WOM_CLOSE);
  d_->Shutdown();
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioWaveOut::waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!d_->Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkUnprepared(header, size);
}
