// Output levels and the relation of the right channel to the left.
#include "panel/fquorvox.h"

void TfQuorvox::SetLevels() {}
void TfQuorvox::tkbLeftLevelChange(QObject* /*Sender*/) {}
void TfQuorvox::tkbRightLevelChange(QObject* /*Sender*/) {}
void TfQuorvox::chkLeftClick(QObject* /*Sender*/) {}
void TfQuorvox::grpChannelsClick(QObject* /*Sender*/) {}
void TfQuorvox::TimerTimer(QObject* /*Sender*/) {}
