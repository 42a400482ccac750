#include "devices/windows/waveout_winmm.h"

#include <mutex>
#include <optional>

#include "devices/windows/winmm_device.h"

struct WinMMWaveOut::Target {
  std::mutex m;
  std::optional<OutputDevice> chosen;
};

namespace {

// Where an open plays: the chosen output found again now, else the user's
// preferred one; kPreferred stands for whatever that is.
MMRESULT Resolve(const std::optional<OutputDevice>& chosen, unsigned& id)
{
  const std::vector<winmm::Output> outputs = winmm::Outputs(nullptr);
  if (outputs.empty())
    return MMSYSERR_NODRIVER;
  id = winmm::kPreferred;
  if (!chosen)
    return MMSYSERR_NOERROR;
  // The old number goes first, which keeps two outputs of the same name apart. If output 2 has
  // become 1, the names differ here and the loop below finds it.
  if (chosen->index < outputs.size() && outputs[chosen->index].name == chosen->name) {
    id = chosen->index;
    return MMSYSERR_NOERROR;
  }
  for (const winmm::Output& o : outputs)
    if (o.name == chosen->name) {
      id = o.id;
      return MMSYSERR_NOERROR;
    }
  return MMSYSERR_BADDEVICEID;
}

class WinMMStream final : public AudioStream {
public:
  explicit WinMMStream(std::shared_ptr<WinMMWaveOut::Target> target)
      : target_(std::move(target)), device_(WinMMWaveOut::kFramesPerBuffer, WinMMWaveOut::kBuffers)
  {
  }

  MMRESULT Open(StreamClient& client) override
  {
    std::optional<OutputDevice> chosen;
    {
      const std::lock_guard<std::mutex> lock(target_->m);
      chosen = target_->chosen;
    }
    unsigned id = 0;
    if (const MMRESULT refused = Resolve(chosen, id))
      return refused;
    // The system's own mixer takes any of these and converts what its
    // output cannot play, as it does for every program.
    const StreamFormat& f = client.Format();
    winmm::Layout layout;
    layout.rate = f.rate;
    layout.bits = static_cast<unsigned>(f.SampleBytes() * 8);
    layout.is_float = f.sample == StreamFormat::Sample::kF32;
    layout.channels = f.channels;
    layout.speakers = f.speakers;
    const unsigned buffer_frames =
        static_cast<unsigned>(std::uint64_t{WinMMWaveOut::kFramesPerBuffer} * f.rate / 44100);
    return device_.Open(
        id, layout,
        [&client, buffer_frames](void* out, unsigned frames) {
          // The buffer being filled plays after the others the device holds.
          client.HeardAfter((WinMMWaveOut::kBuffers - 1) * buffer_frames);
          return client.Render(out, frames) == 0;
        },
        [&client](std::uint32_t code) { client.StreamFailed(code); });
  }
  MMRESULT Start() override { return device_.Start(); }
  void Abort() override { device_.Abort(); }
  void Drain() override { device_.Drain(); }
  void Close() override { device_.Close(); }

private:
  std::shared_ptr<WinMMWaveOut::Target> target_;
  winmm::Device device_;
};

}  // namespace

// The base is built before target_, but the maker reads target_ only at an open. Streams share it,
// so one left on a hung thread keeps it alive.
WinMMWaveOut::WinMMWaveOut()
    : StreamWaveOut([this] { return std::make_unique<WinMMStream>(target_); }), target_(std::make_shared<Target>())
{
}

void WinMMWaveOut::ChooseDevice(const OutputDevice& device)
{
  const std::lock_guard<std::mutex> lock(target_->m);
  target_->chosen = device;
}
