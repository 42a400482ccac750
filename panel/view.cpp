// What the generator reports, as the window shows it beyond what every view
// of the controls' model shows (engine/controls_report_view.h): the readings,
// once heard, and the numbers in the person's locale.
#include "panel/fquorvox.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

std::string TfQuorvox::DecimalPoint() const { return QLocale().decimalPoint().toStdString(); }

void TfQuorvox::ShowFrequencyNow(long double f, std::int64_t from)
{
  ShowWhenHeard({Reading::Kind::frequency, f, from});
}

void TfQuorvox::ShowLastMarker(long double f, std::int64_t from) { ShowWhenHeard({Reading::Kind::marker, f, from}); }

void TfQuorvox::ShowClosed()
{
  // What the run still had to say is no longer heard.
  readings_.clear();
  readings_clock_->stop();
  ControlsReportView::ShowClosed();
}

void TfQuorvox::ShowChirpSum(double sum, std::int64_t from) { ShowWhenHeard({Reading::Kind::chirp_sum, sum, from}); }

void TfQuorvox::ShowWhenHeard(const Reading& reading)
{
  // Readings are kept in the order they arrive and only the front one is tested, so a reading
  // never overtakes an earlier one. One that is already due is shown by the call below, without
  // waiting for the clock.
  readings_.push_back(reading);
  ShowHeardReadings();
}

void TfQuorvox::ShowHeardReadings()
{
  // The sink is asked for its position only if something is waiting. A negative answer keeps
  // readings with frames from 0 up in the list.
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
  // Frames become milliseconds at 44100 a second, rounded up so as not to wake early: 442 frames
  // are 10.02 ms and give 11. The 441 used when nothing has played gives 10, and 4410 frames would
  // give 100 but are cut to 50.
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
