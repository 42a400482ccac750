// Program start and exit: the window's creation sequence and every way of
// closing it.
#include "panel/fquorvox.h"

void TfQuorvox::FormCreate(QObject* /*Sender*/)
{
  CreateGenerator();
  SetLevels();
}

void TfQuorvox::FormCloseQuery(QObject* /*Sender*/, bool& /*CanClose*/)
{
  StopOutput();
  shutoff = true;
}

void TfQuorvox::FormDestroy(QObject* /*Sender*/)
{
  StopOutput();
  ReleaseGenerator();
}

void TfQuorvox::btnExitClick(QObject* /*Sender*/)
{
  StopOutput();
  close();
}
