// What a screen reader calls each control and what it reads out: the window
// looks and behaves the same, these add names and readings only.
#include "panel/fquorvox.h"

#include <QLineEdit>
#include <QToolButton>

#include "platform/label.h"
#include "platform/numspin.h"
#include "platform/trackbar.h"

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

  // Each slider reads out what is shown beside it.
  const auto level = [](QLabel* label) {
    return [label] {
      const QString t = label->text();
      return t.startsWith(QLatin1Char('-')) ? t + QStringLiteral(" dB") : t;
    };
  };
  tkbLeftLevel->SetValueText(level(lblLeftLevel));
  tkbRightLevel->SetValueText(level(lblRightLevel));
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
