/*
 * Lists the wave outputs and plays 16-bit stereo through one of them from a ring of buffers. Open
 * prepares a header for each buffer, Start launches a thread that runs Feed, and Feed fills and
 * writes the buffers in ring order as the device marks them done. One auto-reset event links the
 * two sides: the device signals it when a buffer returns, and StopFeeder signals it to wake the
 * thread. Abort, Drain and Close join that thread before they reset the device.
 */
#include "devices/windows/winmm_device.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>

#include <atomic>
#include <thread>

namespace winmm {

namespace {

std::string Utf8(const wchar_t* text)
{
  // The first call only measures. The count includes the terminating null, so an empty name gives
  // 1 and a failure 0; "ab" gives 3, and the resize below drops the null again.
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
  // An output whose query fails is left out, so a position in the list need not equal the `id`
  // stored there.
  for (UINT id = 0; id < count; ++id) {
    WAVEOUTCAPSW caps{};
    if (::waveOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR)
      outputs.push_back({id, Utf8(caps.szPname)});
  }
  if (preferred) {
    // Starts out of range, so that `id < count` leaves -1 in place when the mapper names no
    // device.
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
  unsigned frames;
  HWAVEOUT h = nullptr;
  HANDLE returned = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // the device's "a buffer came back"
  std::vector<std::vector<std::int16_t>> samples;
  std::vector<WAVEHDR> headers;
  // True once the device has accepted the buffer since the last Start; Drain passes over the
  // others, which nothing will mark done.
  std::vector<bool> written;
  unsigned next = 0;
  Fill fill;
  Failed failed;
  std::thread feeder;
  std::atomic<bool> stop{false};
};

Device::Device(unsigned frames_per_buffer, unsigned buffers) : api_(new Api)
{
  api_->frames = frames_per_buffer;
  // Two 16-bit samples make a frame of 4 bytes, the size Open puts in the headers. The vectors
  // keep their size from here on, so the headers' pointers into them stay valid.
  api_->samples.assign(buffers, std::vector<std::int16_t>(2 * frames_per_buffer));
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

std::uint32_t Device::Open(unsigned id, Fill fill, Failed failed)
{
  if (!api_->returned)
    return MMSYSERR_NOMEM;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  const UINT device = id == kPreferred ? WAVE_MAPPER : id;
  const MMRESULT result = ::waveOutOpen(&api_->h, device, &format, reinterpret_cast<DWORD_PTR>(api_->returned), 0,
                                        CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    api_->h = nullptr;
    return result;
  }
  for (std::size_t i = 0; i < api_->headers.size(); ++i) {
    WAVEHDR& header = api_->headers[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(api_->samples[i].data());
    header.dwBufferLength = api_->frames * 4;
    // Close unprepares just the headers flagged WHDR_PREPARED, so a failure partway undoes exactly
    // what was done.
    if (const MMRESULT prepared = ::waveOutPrepareHeader(api_->h, &header, sizeof header)) {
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
  // An earlier feeder must be joined before `feeder` is assigned again, since assigning over a
  // joinable std::thread terminates the program. StopFeeder also sets `stop` and the event, so
  // both are cleared after it.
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
    // Cleared before the write, because the device sets it: a later clear could wipe out the mark
    // of a buffer already returned.
    a.headers[i].dwFlags &= ~WHDR_DONE;
    if (const MMRESULT result = ::waveOutWrite(a.h, &a.headers[i], sizeof a.headers[i])) {
      a.failed(result);
      return false;
    }
    a.written[i] = true;
    return true;
  };
  bool going = true;
  // The first pass writes without looking at WHDR_DONE, as no buffer is out yet. If the fill ends
  // early, the restart below still plays what was written.
  for (unsigned i = 0; going && i < a.headers.size() && !a.stop; ++i)
    going = refill(i);
  ::waveOutRestart(a.h);
  while (going && !a.stop) {
    // One signal can stand for several returned buffers, so this takes all that are done before
    // waiting again.
    while (going && !a.stop && (a.headers[a.next].dwFlags & WHDR_DONE)) {
      going = refill(a.next);
      a.next = (a.next + 1) % a.headers.size();
    }
    ::WaitForSingleObject(a.returned, 50);
  }
}

void Device::StopFeeder()
{
  // Set before the event, so that the woken feeder sees it and leaves its loop.
  api_->stop = true;
  ::SetEvent(api_->returned);
  if (api_->feeder.joinable())
    api_->feeder.join();
}

void Device::Abort()
{
  // The reset hands every buffer back as done; a feeder still running would fill and write them
  // again.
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
  const DWORD bound = static_cast<DWORD>(api_->headers.size() * api_->frames * 1000ULL / 44100 + 1000);
  // Four buffers of 4410 frames give a bound of 400 + 1000 = 1400 ms. The unsigned difference
  // stays right when the tick count wraps.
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
  // The device refuses to unprepare a queued header or to close with buffers queued, so the reset
  // comes first.
  Abort();
  for (WAVEHDR& header : api_->headers)
    if (header.dwFlags & WHDR_PREPARED)
      ::waveOutUnprepareHeader(api_->h, &header, sizeof header);
  ::waveOutClose(api_->h);
  api_->h = nullptr;
}

}  // namespace winmm
