// Playback control: start, stop, restart and the device's three notifications.
#include "panel/fquorvox.h"

void TfQuorvox::btnStartClick(QObject* /*Sender*/) {}
void TfQuorvox::StartOutput() {}
void TfQuorvox::StopOutput() {}
void TfQuorvox::RestartIfRunning() {}
void TfQuorvox::WomOpen() {}
void TfQuorvox::WomDone(WAVEHDR* /*header*/) {}
void TfQuorvox::WomClose() {}
