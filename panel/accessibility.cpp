// What a screen reader calls each control and what it reads out: the window
// looks and behaves the same, these add names and readings only.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>

#include "controls/label.h"
#include "controls/numspin.h"
#include "controls/trackbar.h"

namespace {

// The frequency now playing changes four times a second in a slow sweep.
constexpr int kFnowAnnounceMs = 1000;

TLabel* AsLabel(QLabel* label)
{
  return static_cast<TLabel*>(label);
}

}  // namespace

void TfQuorvox::NameControls()
{
  const std::pair<QWidget*, const char*> names[] = {
      {tkbLeftLevel, "Left level"},
      {tkbRightLevel, "Right level"},
      {tkbLeftFrequency, "Left frequency"},
      {tkbRightFrequency, "Right frequency"},
      {tbLowPower, "Left attenuation step"},
      {edtF1, "F1 (Hz)"},
      {edtF2, "F2 (Hz)"},
      {nsChirp->Edit(), "Chirp rate (Hz per second)"},
      {nsChirp->UpButton(), "Chirp rate up"},
      {nsChirp->DownButton(), "Chirp rate down"},
  };
  for (const auto& [control, name] : names)
    control->setAccessibleName(QLatin1String(name));

  // A level slider reads out the attenuation that plays, in dB: the label
  // beside it counts steps, which are 1 dB only at 20 steps per 20 dB.
  const auto level = [this](TTrackBar* bar, QCheckBox* on) {
    return [this, bar, on] {
      if (!on->isChecked())
        return QStringLiteral("Off");
      if (bar->Position() == 0)
        return QStringLiteral("0 dB");
      const double dB = 20.0 * bar->Position() / tbLowPower->Position();
      return QStringLiteral("-%1 dB").arg(QString::number(std::round(dB * 10) / 10, 'g', 4));
    };
  };
  tkbLeftLevel->SetValueText(level(tkbLeftLevel, chkLeft));
  tkbRightLevel->SetValueText(level(tkbRightLevel, chkRight));
  tkbLeftFrequency->SetValueText([this] { return lblFLeft->text(); });
  tkbRightFrequency->SetValueText([this] { return lblFRight->text(); });
  tbLowPower->SetValueText([this] {
    const QString t = lblLeftAttn->text();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString::number(tbLowPower->Position()) : t.mid(colon + 1).trimmed();
  });

  // Live readings. The marker and chirp labels carry their own captions.
  AsLabel(lblFnow)->SetReading(QStringLiteral("Frequency now"), kFnowAnnounceMs);
  AsLabel(lblLastMarker)->SetReading(QString());
  AsLabel(lblChirpCum)->SetReading(QString());
  AsLabel(lblLeftAttn)->SetReading(QString());
  AsLabel(lblLeftLevel)->SetReading(QStringLiteral("Left level"));
  AsLabel(lblRightLevel)->SetReading(QStringLiteral("Right level"));
}
