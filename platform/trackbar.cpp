#include "platform/trackbar.h"

#include <QKeyEvent>

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
  if (orientation == Qt::Vertical) {
    // Min at the top, and the keys that point up move toward it.
    setInvertedAppearance(true);
    setInvertedControls(true);
  }
  setRange(0, 10);
  setPageStep(2);
  setSingleStep(1);
  setTickInterval(1);
  setTickPosition(QSlider::TicksBelow);
  connect(this, &QSlider::valueChanged, this, &TTrackBar::Change);
}

void TTrackBar::keyPressEvent(QKeyEvent* event)
{
  // Inverted controls also turn Left and Right round; on a trackbar Left
  // always moves toward Min and Right toward Max.
  if (orientation() == Qt::Vertical) {
    if (event->key() == Qt::Key_Left) {
      triggerAction(SliderSingleStepSub);
      return;
    }
    if (event->key() == Qt::Key_Right) {
      triggerAction(SliderSingleStepAdd);
      return;
    }
  }
  QSlider::keyPressEvent(event);
}
