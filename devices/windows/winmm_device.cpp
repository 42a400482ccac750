/*
 * Plays sound through a ring of buffers on one wave-output device. Open sets the format and
 * prepares the buffers; Start launches a feeder thread, which fills each buffer through the
 * caller's callback and writes it again once the device marks it done. The event `returned` wakes
 * that thread and `stop` ends it. Abort, Drain and Close join the feeder before they touch the
 * device, so the headers have one user at a time.
 */
#include "devices/windows/winmm_device.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

#include <atomic>
#include <thread>

namespace winmm {

namespace {

std::string Utf8(const wchar_t* text)
{
  // With -1 the count includes the closing zero: 1 means an empty text and 0 a failure, and both
  // give an empty string.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

}  // namespace

std::vector<Output> Outputs(int* preferred)
{
  std::vector<Output> outputs;
  const UINT count = ::waveOutGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    WAVEOUTCAPSW caps{};
    // An output that does not describe itself is left out, so a place in the list can differ from
    // `id`.
    if (::waveOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR)
      outputs.push_back({id, Utf8(caps.szPname)});
  }
  if (preferred) {
    // Starts past any real count, so an answer that names no output fails `id < count` and leaves
    // -1.
    DWORD id = 0xFFFFFFFF;
    DWORD flags = 0;
    *preferred = -1;
    if (::waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), DRVM_MAPPER_PREFERRED_GET,
                         reinterpret_cast<DWORD_PTR>(&id), reinterpret_cast<DWORD_PTR>(&flags)) == MMSYSERR_NOERROR &&
        id < count)
      *preferred = static_cast<int>(id);
  }
  return outputs;
}

// The buffers go back to the device in the order it returned them, which is
// the order they were written: `next` is the oldest one written.
struct Device::Api {
  unsigned frames_at_44100;
  unsigned frames = 0;
  unsigned rate = 44100;
  HWAVEOUT h = nullptr;
  HANDLE returned = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // the device's "a buffer came back"
  std::vector<std::vector<char>> samples;
  std::vector<WAVEHDR> headers;
  // Set once the device has accepted a buffer since Start; Drain waits for these alone, as one
  // never written would never be marked done.
  std::vector<bool> written;
  unsigned next = 0;
  Fill fill;
  Failed failed;
  std::thread feeder;
  std::atomic<bool> stop{false};
};

Device::Device(unsigned frames_per_buffer, unsigned buffers) : api_(new Api)
{
  api_->frames_at_44100 = frames_per_buffer;
  api_->samples.resize(buffers);
  api_->headers.resize(buffers);
  api_->written.assign(buffers, false);
}

Device::~Device()
{
  Close();
  if (api_->returned)
    ::CloseHandle(api_->returned);
  delete api_;
}

std::uint32_t Device::Open(unsigned id, const Layout& layout, Fill fill, Failed failed)
{
  if (!api_->returned)
    return MMSYSERR_NOMEM;
  WAVEFORMATEXTENSIBLE format{};
  WAVEFORMATEX& basic = format.Format;
  basic.wFormatTag = WAVE_FORMAT_PCM;
  basic.nChannels = static_cast<WORD>(layout.channels);
  basic.nSamplesPerSec = layout.rate;
  basic.wBitsPerSample = static_cast<WORD>(layout.bits);
  basic.nBlockAlign = static_cast<WORD>(layout.FrameBytes());
  basic.nAvgBytesPerSec = layout.rate * layout.FrameBytes();
  if (layout.channels > 2 || layout.bits > 16 || layout.is_float) {
    // In the order of the layout's bits, which is not that of Windows' mask: bit 6 is side left
    // here, but 0x200 there.
    static constexpr DWORD kSpeakers[] = {SPEAKER_FRONT_LEFT,   SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER,
                                          SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT,   SPEAKER_BACK_RIGHT,
                                          SPEAKER_SIDE_LEFT,    SPEAKER_SIDE_RIGHT};
    basic.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // The bytes that follow the basic part, which tell the API how much more to read.
    basic.cbSize = sizeof format - sizeof basic;
    format.Samples.wValidBitsPerSample = static_cast<WORD>(layout.bits);
    for (unsigned i = 0; i < 8; ++i)
      if (layout.speakers & (1u << i))
        format.dwChannelMask |= kSpeakers[i];
    format.SubFormat = layout.is_float ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
  }
  api_->rate = layout.rate;
  // Multiplied in 64 bits to rule out overflow, then rounded down: 1024 frames at 44100 Hz become
  // 1114 at 48000 Hz.
  api_->frames = static_cast<unsigned>(std::uint64_t{api_->frames_at_44100} * layout.rate / 44100);
  for (auto& buffer : api_->samples)
    buffer.assign(std::size_t{api_->frames} * layout.FrameBytes(), 0);
  const UINT device = id == kPreferred ? WAVE_MAPPER : id;
  const MMRESULT result = ::waveOutOpen(&api_->h, device, &basic, reinterpret_cast<DWORD_PTR>(api_->returned), 0,
                                        CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    api_->h = nullptr;
    return result;
  }
  for (std::size_t i = 0; i < api_->headers.size(); ++i) {
    WAVEHDR& header = api_->headers[i];
    header = WAVEHDR{};
    header.lpData = api_->samples[i].data();
    header.dwBufferLength = static_cast<DWORD>(api_->samples[i].size());
    if (const MMRESULT prepared = ::waveOutPrepareHeader(api_->h, &header, sizeof header)) {
      // Close unprepares only headers marked prepared, so a failure halfway undoes just what was
      // done.
      Close();
      return prepared;
    }
  }
  api_->fill = std::move(fill);
  api_->failed = std::move(failed);
  return MMSYSERR_NOERROR;
}

std::uint32_t Device::Start()
{
  if (!api_->h)
    return MMSYSERR_INVALHANDLE;
  // An earlier feeder must be joined before its state is reset; assigning over a running
  // std::thread would end the program.
  StopFeeder();
  api_->stop = false;
  api_->next = 0;
  api_->written.assign(api_->headers.size(), false);
  ::ResetEvent(api_->returned);
  // Paused while the first buffers go in, so that they play without a gap.
  if (const MMRESULT paused = ::waveOutPause(api_->h))
    return paused;
  api_->feeder = std::thread(&Device::Feed, this);
  return MMSYSERR_NOERROR;
}

void Device::Feed()
{
  Api& a = *api_;
  const auto refill = [&](unsigned i) {
    if (!a.fill(a.samples[i].data(), a.frames))
      return false;
    // The last round's mark must go before the write, or the feeder could take a buffer still
    // queued for one that came back.
    a.headers[i].dwFlags &= ~WHDR_DONE;
    if (const MMRESULT result = ::waveOutWrite(a.h, &a.headers[i], sizeof a.headers[i])) {
      a.failed(result);
      return false;
    }
    a.written[i] = true;
    return true;
  };
  bool going = true;
  // If the fill ends early, the restart below still lets the buffers already written play.
  for (unsigned i = 0; going && i < a.headers.size() && !a.stop; ++i)
    going = refill(i);
  ::waveOutRestart(a.h);
  // One signal may stand for several returned buffers, so the inner loop goes on until the oldest
  // is still out. The wait is bounded, so a missed signal costs at most about 50 ms.
  while (going && !a.stop) {
    while (going && !a.stop && (a.headers[a.next].dwFlags & WHDR_DONE)) {
      going = refill(a.next);
      a.next = (a.next + 1) % a.headers.size();
    }
    ::WaitForSingleObject(a.returned, 50);
  }
}

void Device::StopFeeder()
{
  // Set before the event, so that the woken feeder sees it. The callbacks run on the feeder and
  // must not call Start, Abort, Drain or Close, which would make it join itself.
  api_->stop = true;
  ::SetEvent(api_->returned);
  if (api_->feeder.joinable())
    api_->feeder.join();
}

void Device::Abort()
{
  // The reset marks every queued buffer done, and a feeder still running would fill them again.
  StopFeeder();
  if (api_->h)
    ::waveOutReset(api_->h);
}

void Device::Drain()
{
  StopFeeder();
  if (!api_->h)
    return;
  // What is written plays out within the ring's length; a device that never
  // returns a buffer is given that long and a second more, then reset.
  const DWORD bound = static_cast<DWORD>(api_->headers.size() * api_->frames * 1000ULL / api_->rate + 1000);
  // Twelve buffers of 1024 frames at 44100 Hz give a bound of 278 + 1000 ms. The unsigned
  // difference stays right when the tick count wraps.
  const DWORD start = ::GetTickCount();
  for (;;) {
    bool playing = false;
    for (std::size_t i = 0; i < api_->headers.size(); ++i)
      playing = playing || (api_->written[i] && !(api_->headers[i].dwFlags & WHDR_DONE));
    if (!playing || ::GetTickCount() - start > bound)
      break;
    ::WaitForSingleObject(api_->returned, 20);
  }
  ::waveOutReset(api_->h);
}

void Device::Close()
{
  if (!api_->h) {
    StopFeeder();
    return;
  }
  // The reset has to come first: a header still queued cannot be unprepared.
  Abort();
  for (WAVEHDR& header : api_->headers)
    if (header.dwFlags & WHDR_PREPARED)
      ::waveOutUnprepareHeader(api_->h, &header, sizeof header);
  ::waveOutClose(api_->h);
  api_->h = nullptr;
}

}  // namespace winmm
