/*
 * Holds the open checks and header bookkeeping for back-ends to share, and a default open by
 * StreamFormat that accepts the classic format alone and goes on through the virtual waveOutOpen.
 */
#include "devices/waveout.h"

bool IsStereo16At44100(const WAVEFORMATEX& f)
{
  // The derived fields must agree as well: 2 channels of 2 bytes make 4 a frame, and 44100 * 4 =
  // 176400 bytes a second.
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 2 && f.nSamplesPerSec == 44100 &&
         f.wBitsPerSample == 16 && f.nBlockAlign == 4 && f.nAvgBytesPerSec == 176400;
}

MMRESULT WaveOut::OpenFormat(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target)
{
  const StreamFormat classic;
  if (format.rate != classic.rate || format.sample != classic.sample || format.channels != classic.channels)
    return WAVERR_BADFORMAT;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 176400;
  return waveOutOpen(phwo, 0, &f, target);
}

std::string WaveOut::OutputTakes() const { return Describe(StreamFormat{}); }

MMRESULT CheckOpen(const HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, const WaveOutTarget* target,
                   bool already_open)
{
  // The order decides the code: a null argument is reported before a wrong device, and a wrong
  // format before a busy device.
  if (!phwo || !format || !target)
    return MMSYSERR_INVALPARAM;
  if (deviceId != 0)
    return MMSYSERR_BADDEVICEID;
  if (!IsStereo16At44100(*format))
    return WAVERR_BADFORMAT;
  if (already_open)
    return MMSYSERR_ALLOCATED;  // one voice, like a plain card
  return MMSYSERR_NOERROR;
}

namespace {

MMRESULT SetPrepared(WAVEHDR* header, unsigned size, bool prepared)
{
  if (!header || size < sizeof(WAVEHDR))
    return MMSYSERR_INVALPARAM;
  // A queued header is still in the device's hands, so its flags stay untouched until it comes
  // back.
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  if (prepared)
    header->dwFlags |= WHDR_PREPARED;
  else
    header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT MarkPrepared(WAVEHDR* header, unsigned size)
{
  return SetPrepared(header, size, true);
}

MMRESULT MarkUnprepared(WAVEHDR* header, unsigned size)
{
  return SetPrepared(header, size, false);
}
