// Playback control: start, stop, restart and the device's notifications.
#include "engine/generator.h"

#include "synth/numtext.h"
#include "synth/sweep.h"

namespace {

// How long a stop waits for the device to hand its buffers back.
constexpr int kStopWaitMs = 2000;

}  // namespace

void Generator::Notify(const WaveOutNote& note)
{
  // A notification from a device we no longer hold (a stop that gave up on
  // it) must not touch the present state.
  if (note.device == 0 || note.device != hWave_out)
    return;
  switch (note.message) {
  case MM_WOM_OPEN:
    held_by_device = 0;
    WomOpen();
    break;
  case MM_WOM_DONE:
    if (held_by_device > 0)
      --held_by_device;
    WomDone(note.header);
    break;
  case MM_WOM_CLOSE: WomClose(); break;
  case WOM_FAILED: WomFailed(note.error); break;
  default: break;
  }
}

void Generator::StartOutput()
{
  if (sweep_running)
    StopOutput();
  ReleaseAbandonedDevice();

  if (GeneratorMemoryMissing()) {
    view_.ShowMemoryMissing();
    return;
  }
  std::string refusal;
  if (!ReadFrequencies(refusal)) {
    view_.ShowRefusal(refusal);
    return;
  }
  do_markers = fields.markers;
  view_.ShowNoMarkerYet();
  left_angle = 0;
  right_angle = 0;
  shutoff = false;
  // The new run counts its chunks from 0 already: a reading asked for before
  // the device reports open names its first chunk, not the last run's.
  buffers_written = 0;
  buffers_played = 0;

  const MMRESULT result = wave_out_.waveOutOpen(&hWave_out, 0, &pcm, target_);
  if (result != MMSYSERR_NOERROR) {
    sweep_running = false;
    hWave_out = 0;
    view_.ShowOpenFailure(result);
    return;
  }
  sweep_running = true;
  closed = false;
  view_.ShowStarted(speed, f_min);
}

void Generator::StopOutput()
{
  if (!sweep_running)
    return;
  ShutDevice();
}

void Generator::ShutDevice()
{
  shutoff = true;
  wave_out_.waveOutReset(hWave_out);
  sweep_running = false;
  closed = false;
  // With nothing handed back no done notification will close the device
  // (a refused write, or a stop before the open notification): close it here.
  if (held_by_device == 0)
    wave_out_.waveOutClose(hWave_out);
  WaitForClose();
}

void Generator::WaitForClose()
{
  // Device notifications run while we wait; what the person does is held
  // back so that nothing restarts the output under our feet.
  waiting_for_close = true;
  if (!host_.WaitFor([this] { return closed; }, kStopWaitMs))
    AbandonDevice();
  waiting_for_close = false;
  if (device_failure != 0) {
    const MMRESULT code = device_failure;
    device_failure = 0;
    view_.ShowDeviceStopped(code);
  }
}

void Generator::AbandonDevice()
{
  // The device kept its buffers or never finished closing: close it as far
  // as it lets us and take the close path ourselves, so the window is idle
  // and unlocked again. A device that refuses the close is tried again at
  // the next start and at exit; one that has taken the close already (and
  // hangs in it) is left to itself.
  const HWAVEOUT device = hWave_out;
  const MMRESULT result = wave_out_.waveOutClose(device);
  if (result != MMSYSERR_NOERROR && result != MMSYSERR_INVALHANDLE)
    abandoned_out = device;
  if (!closed)
    WomClose();
}

void Generator::ReleaseAbandonedDevice()
{
  if (abandoned_out == 0)
    return;
  wave_out_.waveOutReset(abandoned_out);
  if (wave_out_.waveOutClose(abandoned_out) == MMSYSERR_NOERROR)
    abandoned_out = 0;
}

void Generator::WriteHeader(WAVEHDR* header)
{
  if (wave_out_.waveOutWrite(hWave_out, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
    ++held_by_device;
}

void Generator::RestartIfRunning()
{
  if (sweep_running)
    StartOutput();
}

void Generator::WomOpen()
{
  if (shutoff) {
    // Stopped before the device reported open: nothing was queued, so
    // nothing would come back to end the stop's wait. Close straight away.
    wave_out_.waveOutReset(hWave_out);
    wave_out_.waveOutClose(hWave_out);
    return;
  }
  view_.ShowOpened();
  if (!left_sine_table_valid)
    ValidateLeftTable();
  if (!right_sine_table_valid)
    ValidateRightTable();

  WAVEHDR& h1 = *p_wave_hdr1;
  h1.lpData = reinterpret_cast<char*>(p_buffer1);
  h1.dwBufferLength = 0;
  h1.dwBytesRecorded = 0;
  h1.dwUser = 0;
  h1.dwFlags = 0;
  h1.dwLoops = 1;
  h1.lpNext = nullptr;
  h1.reserved = 0;
  *p_wave_hdr2 = h1;
  p_wave_hdr2->lpData = reinterpret_cast<char*>(p_buffer2);

  const int frames = PrepareProgramme();
  WaveOut& device = wave_out_;
  if (IsLoopedSpeed(speed)) {
    h1.dwBufferLength = static_cast<std::uint32_t>(frames) * 4;
    h1.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    h1.dwLoops = 0xFFFFFFFF;
    device.waveOutPrepareHeader(hWave_out, p_wave_hdr1, sizeof(WAVEHDR));
    device.waveOutPrepareHeader(hWave_out, p_wave_hdr2, sizeof(WAVEHDR));
    WriteHeader(p_wave_hdr1);
  } else {
    buffers_played = 0;
    buffers_written = 0;
    all_written = false;
    device.waveOutPrepareHeader(hWave_out, p_wave_hdr1, sizeof(WAVEHDR));
    QueueChunk(p_wave_hdr1);
    device.waveOutPrepareHeader(hWave_out, p_wave_hdr2, sizeof(WAVEHDR));
    QueueChunk(p_wave_hdr2);
  }
}

void Generator::WomDone(WAVEHDR* header)
{
  if (IsStreamedSpeed(speed)) {
    ++buffers_played;
    if (!shutoff) {
      if (buffers_played < buffers_written) {
        view_.ShowFrequencyNow(last_f, ChunkStart(buffers_played));
        QueueChunk(header);
      } else {
        shutoff = true;
        sweep_running = false;
      }
    }
  }
  if (shutoff) {
    wave_out_.waveOutReset(hWave_out);
    wave_out_.waveOutClose(hWave_out);
  }
}

void Generator::WomClose()
{
  WaveOut& device = wave_out_;
  device.waveOutUnprepareHeader(hWave_out, p_wave_hdr1, sizeof(WAVEHDR));
  device.waveOutUnprepareHeader(hWave_out, p_wave_hdr2, sizeof(WAVEHDR));

  p_wave_hdr1 = static_cast<WAVEHDR*>(memory_.GlobalLock(hWave_hdr1));
  if (!p_wave_hdr1)
    view_.ShowRelockFailed(1);
  memory_.GlobalUnlock(hWave_hdr1);  // keep one lock, as at creation
  p_wave_hdr2 = static_cast<WAVEHDR*>(memory_.GlobalLock(hWave_hdr2));
  if (!p_wave_hdr2)
    view_.ShowRelockFailed(2);
  memory_.GlobalUnlock(hWave_hdr2);

  ReleasePlan();
  view_.ShowClosed();
  hWave_out = 0;
  closed = true;
}

void Generator::WomFailed(MMRESULT code)
{
  // The device died under us (server gone, device unplugged): end the run as
  // a stop would; the wait says what happened once the device has closed.
  device_failure = code ? code : MMSYSERR_ERROR;
  if (waiting_for_close)
    return;  // a stop is under way and ends the run itself
  ShutDevice();
}

void Generator::FinishClosing()
{
  // A sweep that ended by itself may still be closing; so may a device whose
  // open notification is pending. Wait for it, and retry a hung device.
  if (hWave_out != 0 && !closed)
    ShutDevice();
  ReleaseAbandonedDevice();
}

bool Generator::ReadFrequencies(std::string& refusal)
{
  const std::int32_t f1 = ReadFrequencyField(fields.f1, 150).value;
  const std::int32_t f2 = ReadFrequencyField(fields.f2, 300).value;
  refusal = SweepRefusal(speed, log_lin, f1, f2);
  if (!refusal.empty())
    return false;
  f_min = f1;
  f_max = f2;
  return true;
}

void Generator::ReleasePlan()
{
  memory_.HeapFree(chunk_freq);
  chunk_freq = nullptr;
}

std::int64_t Generator::ChunkStart(std::int32_t chunk) const
{
  return p_wave_hdr1 ? std::int64_t{chunk} * (p_wave_hdr1->dwBufferLength / 4) : 0;
}
