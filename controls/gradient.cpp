/*
 * Each paint fills the widget with a gradient across its current width.
 */
#include "controls/gradient.h"

#include <QLinearGradient>
#include <QPainter>

TAbGradient::TAbGradient(QWidget* parent) : QWidget(parent)
{
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt then skips erasing the background, so paintEvent must cover every pixel with opaque
  // colours.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAbGradient::SetColors(const QColor& begin, const QColor& end)
{
  begin_ = begin;
  end_ = end;
  update();
}

void TAbGradient::paintEvent(QPaintEvent* /*event*/)
{
  QPainter p(this);
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0.0, begin_);
  g.setColorAt(1.0, end_);
  p.fillRect(rect(), g);
}
