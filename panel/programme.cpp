// The manual trackbars, their lock and the chirp, as the window passes them
// to the generator; the laws themselves are the generator's.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include "controls/numspin.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "synth/numtext.h"

ManualControls TfQuorvox::ManualSnapshot() const
{
  ManualControls c;
  if (!tkbLeftFrequency || !tkbRightFrequency || !cbChirp)
    return c;  // still being built
  c.left = {tkbLeftFrequency->Position(), tkbLeftFrequency->Min(), tkbLeftFrequency->Max()};
  c.right = {tkbRightFrequency->Position(), tkbRightFrequency->Min(), tkbRightFrequency->Max()};
  c.chirp = cbChirp->isChecked();
  return c;
}

void TfQuorvox::tkbLeftFrequencyChange(QObject* /*Sender*/)
{
  if (moving_for_lock_)
    return;
  Command([](Generator& g) { g.LeftFrequencyChanged(); });
}

void TfQuorvox::tkbRightFrequencyChange(QObject* /*Sender*/)
{
  if (moving_for_lock_)
    return;
  Command([](Generator& g) { g.RightFrequencyChanged(); });
}

void TfQuorvox::cbLockFreqClick(QObject* /*Sender*/)
{
  Command([locked = cbLockFreq->isChecked()](Generator& g) { g.locked_frequencies = locked; });
}

void TfQuorvox::cbChirpClick(QObject* /*Sender*/)
{
  timerChirp->SetEnabled(cbChirp->isChecked());
  Command([on = cbChirp->isChecked()](Generator& g) { g.ChirpSwitched(on); });
}

void TfQuorvox::timerChirpTimer(QObject* /*Sender*/)
{
  Command([step = static_cast<long double>(nsChirp->Value())](Generator& g) { g.ChirpTick(step); });
}
