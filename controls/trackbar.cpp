#include "controls/trackbar.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QTimer>

#include "controls/accessible.h"

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
  if (orientation == Qt::Vertical) {
    // Min at the top; the wheel turned up moves toward it.
    setInvertedAppearance(true);
    setInvertedControls(true);
  }
  setRange(0, 10);
  setPageStep(2);
  setSingleStep(1);
  setTickInterval(1);
  setTickPosition(QSlider::TicksBelow);
  connect(this, &QSlider::valueChanged, this, &TTrackBar::Change);
  // The text beside the bar changes in the handlers of Change; tell screen
  // readers once they have run.
  connect(this, &QSlider::valueChanged, this, [this] {
    if (value_text_)
      QTimer::singleShot(0, this, [this] {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
      });
  });
  InstallAccessibleControls();
}

void TTrackBar::keyPressEvent(QKeyEvent* event)
{
  // Trackbar keys, whatever the orientation: Left, Up and Page Up toward
  // Min; Right, Down and Page Down toward Max. (QSlider turns some of them
  // round with the orientation and with inverted controls.)
  switch (event->key()) {
  case Qt::Key_Left:
  case Qt::Key_Up:
    triggerAction(SliderSingleStepSub);
    break;
  case Qt::Key_Right:
  case Qt::Key_Down:
    triggerAction(SliderSingleStepAdd);
    break;
  case Qt::Key_PageUp:
    triggerAction(SliderPageStepSub);
    break;
  case Qt::Key_PageDown:
    triggerAction(SliderPageStepAdd);
    break;
  case Qt::Key_Home:
    triggerAction(SliderToMinimum);
    break;
  case Qt::Key_End:
    triggerAction(SliderToMaximum);
    break;
  default:
    QSlider::keyPressEvent(event);
    return;
  }
  event->accept();
}

int TTrackBar::TickOffset(int position) const
{
  // As the styles place their tick marks: the span the thumb can travel,
  // offset by half its length.
  QStyleOptionSlider option;
  initStyleOption(&option);
  const int thumb = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
  const int span = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, this);
  return QStyle::sliderPositionFromValue(minimum(), maximum(), position, span, option.upsideDown) + thumb / 2;
}

void TTrackBar::paintEvent(QPaintEvent* event)
{
  QSlider::paintEvent(event);
  if (!hasFocus())
    return;
  // The classic dotted rectangle round the whole bar: the application
  // style's focus mark on the groove alone is easy to miss.
  QStylePainter painter(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = rect().adjusted(1, 1, -1, -1);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}
