// Playback control: start, stop, restart and the device's notifications.
#include "panel/fquorvox.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "output/mmErrMsg.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/trackbar.h"
#include "platform/waveout.h"
#include "synth/numtext.h"
#include "synth/sweep.h"

namespace {

// How long a stop waits for the device to hand its buffers back.
constexpr int kStopWaitMs = 2000;

QString OpenFailureText(MMRESULT code)
{
  if (code == WAVERR_BADFORMAT)
    return QStringLiteral("Sorry, your sound card does not support\r\nstereo, 16-bit, ") + QLocale().toString(44.1) +
           QStringLiteral("KHz audio");
  return QStringLiteral("Error opening waveform audio.\r") +
         QString::fromUtf16(MMErrorMessage(static_cast<std::uint16_t>(code & 0xFFFF)));
}

}  // namespace

bool TfQuorvox::event(QEvent* e)
{
  if (e->type() != WaveOutEvent::EventType())
    return QWidget::event(e);
  const auto* w = static_cast<WaveOutEvent*>(e);
  // A notification from a device we no longer hold (a stop that gave up on
  // it) must not touch the present state.
  if (w->device == 0 || w->device != hWave_out)
    return true;
  switch (w->message) {
  case MM_WOM_OPEN:
    held_by_device = 0;
    WomOpen();
    break;
  case MM_WOM_DONE:
    if (held_by_device > 0)
      --held_by_device;
    WomDone(w->header);
    break;
  case MM_WOM_CLOSE: WomClose(); break;
  case WOM_FAILED: WomFailed(w->error); break;
  default: break;
  }
  return true;
}

void TfQuorvox::btnStartClick(QObject* /*Sender*/)
{
  if (sweep_running)
    StopOutput();
  else
    StartOutput();
}

void TfQuorvox::StartOutput()
{
  if (sweep_running)
    StopOutput();
  ReleaseAbandonedDevice();

  if (GeneratorMemoryMissing()) {
    platform_.dialogs.ShowMessage(
        QStringLiteral("Cannot play: the memory for the output buffers or sine-wave tables could not be had "
                       "when Quorvox started. Close Quorvox and start it again."));
    return;
  }
  QString refusal;
  if (!ReadFrequencies(refusal)) {
    platform_.dialogs.ShowMessage(refusal);
    return;
  }
  do_markers = chkOctaveMarker->isChecked();
  lblLastMarker->setText(QStringLiteral("Last at:"));
  left_angle = 0;
  right_angle = 0;
  shutoff = false;

  const MMRESULT result = platform_.waveOut.waveOutOpen(&hWave_out, 0, &pcm, this);
  if (result != MMSYSERR_NOERROR) {
    sweep_running = false;
    hWave_out = 0;
    platform_.dialogs.ShowWarning(OpenFailureText(result));
    return;
  }
  sweep_running = true;
  grpChannels->setEnabled(false);
  grpOctaveMarkers->setEnabled(false);
  chkOctaveMarker->setEnabled(false);
  edtF1->setEnabled(false);
  edtF2->setEnabled(false);
  closed = false;
  if (IsStreamedSpeed(speed)) {
    lblFnow->setText(QString::number(f_min) + QStringLiteral(" Hz"));
    lblFnow->setVisible(true);
  }
}

void TfQuorvox::StopOutput()
{
  if (!sweep_running)
    return;
  ShutDevice();
}

void TfQuorvox::ShutDevice()
{
  shutoff = true;
  platform_.waveOut.waveOutReset(hWave_out);
  sweep_running = false;
  closed = false;
  // With nothing handed back no done notification will close the device
  // (a refused write, or a stop before the open notification): close it here.
  if (held_by_device == 0)
    platform_.waveOut.waveOutClose(hWave_out);
  WaitForClose();
}

void TfQuorvox::WaitForClose()
{
  // Device notifications and timers run while we wait; the user's input is
  // held back so that nothing restarts the output under our feet.
  waiting_for_close = true;
  QElapsedTimer waited;
  waited.start();
  // A steady tick bounds each blocking wait, whatever nested loops consume.
  QTimer tick;
  tick.start(20);
  while (!closed) {
    if (waited.elapsed() >= kStopWaitMs) {
      AbandonDevice();
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
  waiting_for_close = false;
  // Input held back during the wait would otherwise sit until the next event.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    d->wakeUp();
  if (device_failure != 0) {
    const MMRESULT code = device_failure;
    device_failure = 0;
    platform_.dialogs.ShowMessage(QStringLiteral("The sound device stopped working, so playback has stopped.\r") +
                                  QString::fromUtf16(MMErrorMessage(static_cast<std::uint16_t>(code & 0xFFFF))));
  }
}

void TfQuorvox::AbandonDevice()
{
  // The device kept its buffers or never finished closing: close it as far
  // as it lets us and take the close path ourselves, so the window is idle
  // and unlocked again. A device that refuses the close is tried again at
  // the next start and at exit; one that has taken the close already (and
  // hangs in it) is left to itself.
  const HWAVEOUT device = hWave_out;
  const MMRESULT result = platform_.waveOut.waveOutClose(device);
  if (result != MMSYSERR_NOERROR && result != MMSYSERR_INVALHANDLE)
    abandoned_out = device;
  if (!closed)
    WomClose();
}

void TfQuorvox::ReleaseAbandonedDevice()
{
  if (abandoned_out == 0)
    return;
  platform_.waveOut.waveOutReset(abandoned_out);
  if (platform_.waveOut.waveOutClose(abandoned_out) == MMSYSERR_NOERROR)
    abandoned_out = 0;
}

void TfQuorvox::WriteHeader(WAVEHDR* header)
{
  if (platform_.waveOut.waveOutWrite(hWave_out, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
    ++held_by_device;
}

void TfQuorvox::RestartIfRunning()
{
  if (sweep_running)
    StartOutput();
}

void TfQuorvox::WomOpen()
{
  if (shutoff) {
    // Stopped before the device reported open: nothing was queued, so
    // nothing would come back to end the stop's wait. Close straight away.
    platform_.waveOut.waveOutReset(hWave_out);
    platform_.waveOut.waveOutClose(hWave_out);
    return;
  }
  btnStart->setText(QStringLiteral("&STOP"));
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
  WaveOut& device = platform_.waveOut;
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

void TfQuorvox::WomDone(WAVEHDR* header)
{
  if (IsStreamedSpeed(speed)) {
    ++buffers_played;
    if (!shutoff) {
      if (buffers_played < buffers_written) {
        lblFnow->setText(QString::fromStdString(FormatHz(last_f)));
        QueueChunk(header);
      } else {
        shutoff = true;
        sweep_running = false;
      }
    }
  }
  if (shutoff) {
    platform_.waveOut.waveOutReset(hWave_out);
    platform_.waveOut.waveOutClose(hWave_out);
  }
}

void TfQuorvox::WomClose()
{
  WaveOut& device = platform_.waveOut;
  device.waveOutUnprepareHeader(hWave_out, p_wave_hdr1, sizeof(WAVEHDR));
  device.waveOutUnprepareHeader(hWave_out, p_wave_hdr2, sizeof(WAVEHDR));

  p_wave_hdr1 = static_cast<WAVEHDR*>(platform_.memory.GlobalLock(hWave_hdr1));
  if (!p_wave_hdr1)
    platform_.dialogs.ShowMessage(QStringLiteral("Failed to re-lock buffer p_wave_hdr1!"));
  platform_.memory.GlobalUnlock(hWave_hdr1);  // keep one lock, as at creation
  p_wave_hdr2 = static_cast<WAVEHDR*>(platform_.memory.GlobalLock(hWave_hdr2));
  if (!p_wave_hdr2)
    platform_.dialogs.ShowMessage(QStringLiteral("Failed to re-lock buffer p_wave_hdr2!"));
  platform_.memory.GlobalUnlock(hWave_hdr2);

  ReleasePlan();
  lblFnow->setVisible(false);
  btnStart->setText(QStringLiteral("&Start"));
  grpChannels->setEnabled(true);
  grpOctaveMarkers->setEnabled(true);
  gbFrequencyRange->setEnabled(true);
  grpSweepMode->setEnabled(true);
  grpSweepSpeed->setEnabled(true);
  chkOctaveMarker->setEnabled(lblLastMarker->isEnabled());
  edtF1->setEnabled(true);
  edtF2->setEnabled(true);
  tkbLeftLevel->setEnabled(true);
  tkbRightLevel->setEnabled(true);
  lblLeftLevel->setEnabled(true);
  lblRightLevel->setEnabled(true);
  chkLeft->setEnabled(true);
  chkRight->setEnabled(true);
  hWave_out = 0;
  closed = true;
}

void TfQuorvox::WomFailed(MMRESULT code)
{
  // The device died under us (server gone, device unplugged): end the run as
  // a stop would; the wait says what happened once the device has closed.
  device_failure = code ? code : MMSYSERR_ERROR;
  if (waiting_for_close)
    return;  // a stop is under way and ends the run itself
  ShutDevice();
}

void TfQuorvox::FinishClosing()
{
  // A sweep that ended by itself may still be closing; so may a device whose
  // open notification is pending. Wait for it, and retry a hung device.
  if (hWave_out != 0 && !closed)
    ShutDevice();
  ReleaseAbandonedDevice();
}

bool TfQuorvox::ReadFrequencies(QString& refusal)
{
  const std::int32_t f1 = ReadFrequencyField(edtF1->text().toStdString(), 150).value;
  const std::int32_t f2 = ReadFrequencyField(edtF2->text().toStdString(), 300).value;
  refusal = QString::fromStdString(SweepRefusal(speed, log_lin, f1, f2));
  if (!refusal.isEmpty())
    return false;
  f_min = f1;
  f_max = f2;
  return true;
}

void TfQuorvox::ReleasePlan()
{
  platform_.memory.HeapFree(chunk_freq);
  chunk_freq = nullptr;
}
