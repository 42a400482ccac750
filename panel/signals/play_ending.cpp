/*
 * Gives the player's own reason as it stands, and words for the device's code only when it did not
 * open and no reason came.
 */
#include "panel/signals/play_ending.h"

#include "devices/mmErrMsg.h"

QString EndingText(const SignalPlayer::Ending& ending)
{
  if (ending.how != SignalPlayer::Ending::How::not_opened || !ending.why.empty())
    return QString::fromStdString(ending.why);
  if (ending.code == MMSYSERR_ALLOCATED)
    return QStringLiteral("the output is busy: something else plays on it");
  return QStringLiteral("the output did not open: ") +
         QString::fromUtf16(MMErrorMessage(static_cast<std::uint16_t>(ending.code)));
}
