/*
 * Puts a container's labels and gradients beneath its other children, once at the call and again
 * whenever such a child is polished. The event filter is a child of the container and goes with
 * it.
 */
#include "controls/stacking.h"

#include <QChildEvent>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "controls/gradient.h"

namespace {

bool IsGraphic(const QObject* o)
{
  return qobject_cast<const QLabel*>(o) || qobject_cast<const TAbGradient*>(o);
}

void StackGraphicControls(QWidget* container)
{
  // Gathered first, since lower() reorders the child list being walked.
  QList<QWidget*> graphic;
  for (QObject* o : container->children())
    if (IsGraphic(o))
      graphic << static_cast<QWidget*>(o);
  // Each lower() goes to the very bottom, so the first made must come last: for A then B, B is
  // lowered, then A.
  for (auto it = graphic.rbegin(); it != graphic.rend(); ++it)
    (*it)->lower();
}

class GraphicStacker final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // At ChildAdded the child may still be under construction, and qobject_cast would miss its
    // final class.
    if (event->type() == QEvent::ChildPolished) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (auto* label = qobject_cast<QLabel*>(child))
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
      if (IsGraphic(child))
        StackGraphicControls(static_cast<QWidget*>(watched));
    }
    return false;
  }
};

}  // namespace

void KeepGraphicControlsBelow(QWidget* container)
{
  StackGraphicControls(container);
  container->installEventFilter(new GraphicStacker(container));
}
