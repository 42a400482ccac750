#include "panel/fquorvox.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

TfQuorvox::TfQuorvox(QuorvoxPlatform platform, QWidget* parent)
    : QWidget(parent), platform_(platform)
{
  CreateControls();
  NameControls();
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

// Centred on the screen when first shown; later shows keep the place the
// window was moved to. The show event comes before the window is mapped.
void TfQuorvox::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  if (testAttribute(Qt::WA_Moved) || !screen())
    return;
  const QRect s = screen()->geometry();
  const QRect f = frameGeometry();
  move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
}
