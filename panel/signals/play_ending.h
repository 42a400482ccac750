// The Signals panel's and the speaker check's words for how a play ended.
#pragma once

#include <QString>

// Qt takes the word for a macro; the signals' namespace needs it back.
#undef signals
#include "engine/signal_player.h"

// Empty for a play that played out or was stopped.
QString EndingText(const SignalPlayer::Ending& ending);
