// Output levels and the relation of the right channel to the left.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLabel>

#include "platform/radiogroup.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "synth/levels.h"

void TfQuorvox::SetLevels()
{
  const int stepsPer20dB = tbLowPower->Position();
  left_amplitude = 0.0L;
  right_amplitude = 0.0L;
  if (chkLeft->isChecked()) {
    left_amplitude = LevelToAmplitude(tkbLeftLevel->Position(), stepsPer20dB);
    lblLeftAttn->setText(QStringLiteral("Left Attn: ") + QString::number(stepsPer20dB - 20) + QStringLiteral(" dB"));
    lblLeftLevel->setText(QStringLiteral("-") + QString::number(tkbLeftLevel->Position()));
  } else {
    lblLeftLevel->setText(QStringLiteral("Off"));
  }
  if (chkRight->isChecked()) {
    right_amplitude = LevelToAmplitude(tkbRightLevel->Position(), stepsPer20dB);
    lblRightLevel->setText(QStringLiteral("-") + QString::number(tkbRightLevel->Position()));
  } else {
    lblRightLevel->setText(QStringLiteral("Off"));
  }
  Timer->SetEnabled(true);
}

void TfQuorvox::tkbLeftLevelChange(QObject* /*Sender*/)
{
  if (out_level != out_levels::independent && tkbLeftLevel->Position() != tkbRightLevel->Position()) {
    tkbRightLevel->SetPosition(tkbLeftLevel->Position());
    tkbRightLevelChange(this);
  }
  SetLevels();
}

void TfQuorvox::tkbRightLevelChange(QObject* /*Sender*/)
{
  if (out_level != out_levels::independent && tkbRightLevel->Position() != tkbLeftLevel->Position()) {
    tkbLeftLevel->SetPosition(tkbRightLevel->Position());
    tkbLeftLevelChange(this);
  }
  SetLevels();
}

void TfQuorvox::chkLeftClick(QObject* /*Sender*/)
{
  SetLevels();
}

void TfQuorvox::grpChannelsClick(QObject* /*Sender*/)
{
  const int index = grpChannels->ItemIndex();
  if (index >= 0 && index <= static_cast<int>(out_levels::independent))
    out_level = static_cast<out_levels>(index);
  left_sine_table_valid = false;
  right_sine_table_valid = false;
}

void TfQuorvox::TimerTimer(QObject* /*Sender*/)
{
  Timer->SetEnabled(false);
  lblFnow->setText(QString());
  const bool leftChanged = present_left_amplitude != left_amplitude;
  const bool rightChanged = present_right_amplitude != right_amplitude;
  if (leftChanged)
    left_sine_table_valid = false;
  if (rightChanged)
    right_sine_table_valid = false;
  if (leftChanged || rightChanged)
    RestartIfRunning();
}
