// Output levels and the relation of the right channel to the left.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLabel>

#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "engine/rules.h"
#include "synth/levels.h"

namespace {

bool LevelsIndependent(const TRadioGroup& channels)
{
  return !LevelsMoveTogether(static_cast<out_levels>(channels.ItemIndex()));
}

}  // namespace

// Reads every level control afresh on each call, so handlers can call it repeatedly or in any
// order. An unchecked channel keeps amplitude 0.
void TfQuorvox::SetLevels()
{
  const int stepsPer20dB = tbLowPower->Position();
  long double left_amplitude = 0.0L;
  long double right_amplitude = 0.0L;
  if (chkLeft->isChecked()) {
    left_amplitude = LevelToAmplitude(tkbLeftLevel->Position(), stepsPer20dB);
    // A position of 14 shows -6 dB and 20 shows 0 dB. With the left channel off, the label keeps
    // its last text.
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
  // Both amplitudes travel by value in one command, so the generator gets them as a pair.
  Command([left_amplitude, right_amplitude](Generator& g) {
    g.left_amplitude = left_amplitude;
    g.right_amplitude = right_amplitude;
  });
  Timer->SetEnabled(true);
}

void TfQuorvox::tkbLeftLevelChange(QObject* /*Sender*/)
{
  // The inequality ends the mutual calls: left moved from 12 to 15 sets right to 15, whose handler
  // then finds them equal and only runs SetLevels.
  if (!LevelsIndependent(*grpChannels) && tkbLeftLevel->Position() != tkbRightLevel->Position()) {
    tkbRightLevel->SetPosition(tkbLeftLevel->Position());
    tkbRightLevelChange(this);
  }
  SetLevels();
}

void TfQuorvox::tkbRightLevelChange(QObject* /*Sender*/)
{
  if (!LevelsIndependent(*grpChannels) && tkbRightLevel->Position() != tkbLeftLevel->Position()) {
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
  Command([index](Generator& g) {
    // An index outside the enum, such as -1, is never cast; the generator's current out_level is
    // applied again.
    if (index >= 0 && index <= static_cast<int>(out_levels::independent))
      g.SetChannels(static_cast<out_levels>(index));
    else
      g.SetChannels(g.out_level);
  });
}

void TfQuorvox::TimerTimer(QObject* /*Sender*/)
{
  // Switching itself off makes this one shot per arming by SetLevels.
  Timer->SetEnabled(false);
  lblFnow->setText(QString());
  Command([](Generator& g) { g.LevelsSettled(); });
}
