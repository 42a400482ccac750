/*
 * Plays a client's sound through RtAudio as 16-bit stereo at 44100 Hz. An RtAudioStream is opened
 * on one output and started, after which RtAudio calls OnAudio for each buffer and the client
 * renders straight into it; Drain or Abort stops the stream and Close releases it. RtAudio's
 * errors arrive by exception or through OnRtAudioError, where two thread-local pointers pick the
 * receiver: the stream method now running on that thread, or else the client whose audio the
 * thread last rendered. Start needs a successful Open before it.
 */
#include "platform/waveout_rtaudio.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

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
  // Remembers the collector already active on this thread so that the destructor can reinstate it;
  // a collector must therefore end on the thread that made it, innermost first.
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
  // The lambda takes unsigned char because tolower is undefined for a negative char, which
  // non-ASCII text could contain.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto says = [&](const char* words) { return lower.find(words) != std::string::npos; };
  if (type == RtAudioError::NO_DEVICES_FOUND)
    return MMSYSERR_NODRIVER;
  if (type == RtAudioError::INVALID_DEVICE || says("device parameter value is invalid"))
    return MMSYSERR_BADDEVICEID;
  if (type == RtAudioError::MEMORY_ERROR)
    return MMSYSERR_NOMEM;
  // Where the type settles nothing the wording decides: "Device or resource busy" gives
  // MMSYSERR_ALLOCATED.
  if (says("busy"))
    return MMSYSERR_ALLOCATED;
  if (says("sample rate") || says("format") || says("channels"))
    return WAVERR_BADFORMAT;
  return MMSYSERR_ERROR;
}

void OnRtAudioError(RtAudioError::Type type, const std::string& text)
{
  // A running collector takes precedence over the client. It keeps the first real error, which
  // later ones do not overwrite, and drops warnings.
  if (CallErrors* e = tl_call_errors) {
    if (!IsWarning(type) && !e->fatal) {
      e->fatal = true;
      e->type = type;
      e->text = text;
    }
    return;
  }
  // Null until this thread has run OnAudio; an error before that goes nowhere.
  if (StreamClient* c = tl_client) {
    if (IsWarning(type))
      c->HandOverFailed();
    else
      c->StreamFailed(MMSYSERR_ERROR);
  }
}

// The buffer holds 2 x frames samples. Render's result goes back to RtAudio, which continues on 0,
// drains and stops on 1, and aborts on 2.
int OnAudio(void* out, void* /*in*/, unsigned frames, double /*time*/, RtAudioStreamStatus /*status*/, void* user)
{
  auto* client = static_cast<StreamClient*>(user);
  tl_client = client;
  return client->Render(static_cast<std::int16_t*>(out), frames);
}

// One RtAudio output stream on the chosen device (empty: the default).
class RtAudioStream final : public AudioStream {
public:
  explicit RtAudioStream(QString chosen) : chosen_(std::move(chosen)) {}
  ~RtAudioStream() override { Close(); }
  RtAudioStream(const RtAudioStream&) = delete;
  RtAudioStream& operator=(const RtAudioStream&) = delete;

  MMRESULT Open(StreamClient& client) override;
  MMRESULT Start() override;
  void Abort() override;
  void Drain() override;
  void Close() override;

private:
  // The index of the device to open, or a refusal.
  MMRESULT Choose(unsigned& id);

  QString chosen_;
  std::unique_ptr<RtAudio> rt_;
};

MMRESULT RtAudioStream::Choose(unsigned& id)
{
  const unsigned count = rt_->getDeviceCount();
  if (count == 0)
    return MMSYSERR_NODRIVER;
  std::vector<RtAudio::DeviceInfo> infos;
  for (unsigned i = 0; i < count; ++i)
    infos.push_back(rt_->getDeviceInfo(i));
  // One past the last index means "not found", which the searches and the final check rely on.
  id = count;
  if (chosen_.isEmpty()) {
    id = rt_->getDefaultOutputDevice();
    // Some systems name no default, or a monitor; take the first output then.
    if (id >= count || infos[id].outputChannels == 0) {
      const auto it = std::find_if(infos.begin(), infos.end(), [](const auto& i) { return i.outputChannels > 0; });
      if (it == infos.end())
        return MMSYSERR_NODRIVER;
      id = static_cast<unsigned>(it - infos.begin());
    }
  } else {
    bool numeric = false;
    const unsigned index = chosen_.toUInt(&numeric);
    // A number in range is an index, anything else a name: with 3 devices "1" picks index 1, but
    // "7" is looked up as text. An exact name beats a partial one, and the lowest index wins among
    // equals.
    if (numeric && index < count) {
      id = index;
    } else {
      for (unsigned i = 0; i < count && id == count; ++i)
        if (QString::fromStdString(infos[i].name) == chosen_)
          id = i;
      for (unsigned i = 0; i < count && id == count; ++i)
        if (QString::fromStdString(infos[i].name).contains(chosen_, Qt::CaseInsensitive))
          id = i;
    }
    if (id >= count)
      return MMSYSERR_BADDEVICEID;
  }
  const RtAudio::DeviceInfo& info = infos[id];
  // Only a probed device has capabilities to judge; an unprobed one is left for openStream to
  // accept or refuse.
  if (info.probed && info.outputChannels < 2)
    return info.outputChannels == 0 ? MMSYSERR_BADDEVICEID : WAVERR_BADFORMAT;
  if (info.probed && !info.sampleRates.empty() &&
      std::find(info.sampleRates.begin(), info.sampleRates.end(), 44100u) == info.sampleRates.end())
    return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioStream::Open(StreamClient& client)
{
  CollectErrors call;
  try {
    rt_ = std::make_unique<RtAudio>();
    rt_->showWarnings(false);
    unsigned id = 0;
    if (const MMRESULT refused = Choose(id))
      return refused;
    RtAudio::StreamParameters params;
    params.deviceId = id;
    params.nChannels = 2;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.numberOfBuffers = RtAudioWaveOut::kCallbackBuffers;
    options.streamName = "Quorvox";
    unsigned frames = RtAudioWaveOut::kFramesPerCallback;  // never 0: PulseAudio loops on write errors then
    rt_->openStream(&params, nullptr, RTAUDIO_SINT16, 44100, &frames, &OnAudio, &client, &options,
                    &OnRtAudioError);
  } catch (const RtAudioError& e) {
    return OpenFailure(e.getType(), e.what());
  }
  // openStream can return normally although the callback received an error, so the collected
  // result counts as well.
  if (call.errors().fatal)
    return OpenFailure(call.errors().type, call.errors().text);
  if (!rt_->isStreamOpen())
    return MMSYSERR_ERROR;
  return MMSYSERR_NOERROR;
}

MMRESULT RtAudioStream::Start()
{
  CollectErrors call;
  try {
    rt_->startStream();
  } catch (const RtAudioError&) {
    return MMSYSERR_ERROR;
  }
  return call.errors().fatal ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

void RtAudioStream::Abort()
{
  if (!rt_ || !rt_->isStreamRunning())
    return;
  CollectErrors call;  // a dead server cannot flush; stopped is stopped
  try {
    rt_->abortStream();
  } catch (const RtAudioError&) {
  }
}

void RtAudioStream::Drain()
{
  // Unlike Abort, stopStream lets the queued sound play out before it returns.
  if (!rt_ || !rt_->isStreamRunning())
    return;
  CollectErrors call;
  try {
    rt_->stopStream();
  } catch (const RtAudioError&) {
  }
}

void RtAudioStream::Close()
{
  if (!rt_)
    return;
  // Stopping first discards queued sound. The reset below runs even if closing throws, and makes a
  // second Close harmless.
  Abort();
  CollectErrors call;
  try {
    if (rt_->isStreamOpen())
      rt_->closeStream();
  } catch (const RtAudioError&) {
  }
  rt_.reset();
}

}  // namespace

// The lambda reads chosen_ whenever a stream is made, and that stream keeps its own copy.
RtAudioWaveOut::RtAudioWaveOut()
    : StreamWaveOut([this] { return std::make_unique<RtAudioStream>(chosen_); })
{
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
      // The index is RtAudio's own, so skipped inputs leave gaps (0, 2) and Choose can use it
      // unchanged. If a query throws, the devices found so far are returned.
      if (info.outputChannels > 0)
        list.push_back({i, QString::fromStdString(info.name), info.isDefaultOutput});
    }
  } catch (const RtAudioError&) {
  }
  return list;
}

void RtAudioWaveOut::ChooseDevice(const QString& index_or_name) { chosen_ = index_or_name; }
