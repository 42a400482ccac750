// What the generator reports, as the window shows it: its texts, the
// controls a run locks, and the readings.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "controls/dialogs.h"
#include "controls/radiogroup.h"
#include "controls/trackbar.h"
#include "engine/messages.h"
#include "synth/numtext.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TfQuorvox::ShowAllocationFailed(Block what) { platform_.dialogs.ShowMessage(Text(AllocationFailedText(what))); }

void TfQuorvox::ShowMemoryMissing() { platform_.dialogs.ShowMessage(Text(MemoryMissingText())); }

void TfQuorvox::ShowRefusal(const std::string& text) { platform_.dialogs.ShowMessage(Text(text)); }

void TfQuorvox::ShowOpenFailure(MMRESULT code)
{
  platform_.dialogs.ShowWarning(Text(OpenFailureText(code, QLocale().decimalPoint().toStdString())));
}

void TfQuorvox::ShowDeviceStopped(MMRESULT code) { platform_.dialogs.ShowMessage(Text(DeviceStoppedText(code))); }

void TfQuorvox::ShowRelockFailed(int header) { platform_.dialogs.ShowMessage(Text(RelockFailedText(header))); }

void TfQuorvox::ShowStarted(speeds speed, std::int32_t f_min)
{
  grpChannels->setEnabled(false);
  grpOctaveMarkers->setEnabled(false);
  chkOctaveMarker->setEnabled(false);
  edtF1->setEnabled(false);
  edtF2->setEnabled(false);
  if (IsStreamedSpeed(speed)) {
    lblFnow->setText(QString::number(f_min) + QStringLiteral(" Hz"));
    lblFnow->setVisible(true);
  }
}

void TfQuorvox::ShowOpened() { btnStart->setText(QStringLiteral("&STOP")); }

void TfQuorvox::ShowFrequencyNow(long double f, std::int64_t from)
{
  ShowWhenHeard({Reading::Kind::frequency, f, from});
}

void TfQuorvox::ShowLastMarker(long double f, std::int64_t from) { ShowWhenHeard({Reading::Kind::marker, f, from}); }

void TfQuorvox::ShowNoMarkerYet() { lblLastMarker->setText(QStringLiteral("Last at:")); }

void TfQuorvox::ShowClosed()
{
  // What the run still had to say is no longer heard.
  readings_.clear();
  readings_clock_->stop();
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
}

void TfQuorvox::ShowManualFrequency(Side side, long double f)
{
  (side == Side::left ? lblFLeft : lblFRight)->setText(QString::fromStdString(FormatHz(f)));
}

void TfQuorvox::ShowManualPosition(Side side, int position)
{
  // The generator moved it for the lock and has taken the move already.
  moving_for_lock_ = true;
  (side == Side::left ? tkbLeftFrequency : tkbRightFrequency)->SetPosition(position);
  moving_for_lock_ = false;
}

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
  case Reading::Kind::frequency: lblFnow->setText(QString::fromStdString(FormatHz(r.value))); break;
  case Reading::Kind::marker:
    lblLastMarker->setText(QStringLiteral("Last at:\r") + QString::fromStdString(FormatHz(r.value)));
    break;
  case Reading::Kind::chirp_sum:
    lblChirpCum->setText(QStringLiteral("Cum:") + QString::fromStdString(FormatGeneral4(
                                                      static_cast<double>(r.value), QLocale().decimalPoint().toStdString())));
    break;
  }
}
