// What the generator reports, as the window shows it: its texts, the
// controls a run locks, and the readings.
#include "panel/fquorvox.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

#include "engine/messages.h"

void TfQuorvox::ShowAllocationFailed(Block what) { Tell(AllocationFailedText(what)); }

void TfQuorvox::ShowMemoryMissing() { Tell(MemoryMissingText()); }

void TfQuorvox::ShowRefusal(const std::string& text) { Tell(text); }

void TfQuorvox::ShowOpenFailure(MMRESULT code)
{
  Tell(OpenFailureText(code, QLocale().decimalPoint().toStdString()), true);
}

void TfQuorvox::ShowDeviceStopped(MMRESULT code) { Tell(DeviceStoppedText(code)); }

void TfQuorvox::ShowRelockFailed(int header) { Tell(RelockFailedText(header)); }

void TfQuorvox::ShowStarted(speeds speed, std::int32_t f_min) { model_->Started(speed, f_min); }

void TfQuorvox::ShowOpened() { model_->Opened(); }

void TfQuorvox::ShowFrequencyNow(long double f, std::int64_t from)
{
  ShowWhenHeard({Reading::Kind::frequency, f, from});
}

void TfQuorvox::ShowLastMarker(long double f, std::int64_t from) { ShowWhenHeard({Reading::Kind::marker, f, from}); }

void TfQuorvox::ShowNoMarkerYet() { model_->NoMarkerYet(); }

void TfQuorvox::ShowClosed()
{
  // What the run still had to say is no longer heard.
  readings_.clear();
  readings_clock_->stop();
  model_->Closed();
}

void TfQuorvox::ShowManualFrequency(Side side, long double f) { model_->ManualFrequency(side, f); }

void TfQuorvox::ShowManualPosition(Side side, int position) { model_->MovedForLock(side, position); }

void TfQuorvox::ShowChirpSum(double sum, std::int64_t from) { ShowWhenHeard({Reading::Kind::chirp_sum, sum, from}); }

void TfQuorvox::ShowWhenHeard(const Reading& reading)
{
  readings_.push_back(reading);
  ShowHeardReadings();
}

void TfQuorvox::ShowHeardReadings()
{
  const std::int64_t played = readings_.empty() ? 0 : platform_.waveOut.PlayedFrame();
  while (!readings_.empty() && readings_.front().from <= played) {
    ShowReading(readings_.front());
    readings_.pop_front();
  }
  if (readings_.empty()) {
    readings_clock_->stop();
    return;
  }
  // Wake when the next one is due by the sink's clock; look again within
  // 50 ms whatever it says, in case the sink stalls or nothing plays yet.
  const std::int64_t frames = played < 0 ? 441 : readings_.front().from - played;
  readings_clock_->start(static_cast<int>(std::clamp<std::int64_t>((frames * 1000 + 44099) / 44100, 1, 50)));
}

void TfQuorvox::ShowReading(const Reading& r)
{
  switch (r.kind) {
  case Reading::Kind::frequency: model_->FrequencyHeard(r.value); break;
  case Reading::Kind::marker: model_->MarkerHeard(r.value); break;
  case Reading::Kind::chirp_sum:
    model_->ChirpSumHeard(static_cast<double>(r.value), QLocale().decimalPoint().toStdString());
    break;
  }
}
