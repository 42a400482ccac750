#include "panel/fquorvox.h"

#include <QCloseEvent>

TfQuorvox::TfQuorvox(QuorvoxPlatform platform, QWidget* parent)
    : QWidget(parent), platform_(platform)
{
  CreateControls();
  FormCreate(this);
}

TfQuorvox::~TfQuorvox()
{
  FormDestroy(this);
}

void TfQuorvox::closeEvent(QCloseEvent* event)
{
  bool canClose = true;
  FormCloseQuery(this, canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}
