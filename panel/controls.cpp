// Range, sweep mode and speed selections, and the frequency edits.
#include "panel/fquorvox.h"

void TfQuorvox::gbFrequencyRangeClick(QObject* /*Sender*/) {}
void TfQuorvox::grpSweepModeClick(QObject* /*Sender*/) {}
void TfQuorvox::grpSweepSpeedClick(QObject* /*Sender*/) {}
void TfQuorvox::edtF1Change(QObject* /*Sender*/) {}
void TfQuorvox::edtF2Change(QObject* /*Sender*/) {}
