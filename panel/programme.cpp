// Per-start preparation: the looped buffers, the streamed sweep plan, the
// manual frequency laws, the lock and the chirp.
#include "panel/fquorvox.h"

int TfQuorvox::PrepareProgramme() { return 0; }
int TfQuorvox::FillFastSweep(PBuffer /*buffer*/, int /*steps*/) { return 0; }
int TfQuorvox::FillWhiteNoise(PBuffer /*buffer*/) { return 0; }
std::int32_t TfQuorvox::HalfOctaveIndex(long double /*f*/) { return 0; }
void TfQuorvox::tkbLeftFrequencyChange(QObject* /*Sender*/) {}
void TfQuorvox::tkbRightFrequencyChange(QObject* /*Sender*/) {}
void TfQuorvox::cbLockFreqClick(QObject* /*Sender*/) {}
void TfQuorvox::cbChirpClick(QObject* /*Sender*/) {}
void TfQuorvox::timerChirpTimer(QObject* /*Sender*/) {}
