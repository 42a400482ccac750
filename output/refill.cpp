// Streamed chunk refill and the Page Up / Page Down nudge.
#include "panel/fquorvox.h"

void TfQuorvox::QueueChunk(WAVEHDR* /*header*/) {}
void TfQuorvox::btnStartKeyDown(QObject* /*Sender*/, std::uint16_t& /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
