#include "panel/held_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

HeldInput::HeldInput(QObject* window, Passes passes) : window_(window), passes_(std::move(passes))
{
  QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput() { Release(); }

void HeldInput::Release()
{
  if (!holding_)
    return;
  holding_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
}

void HeldInput::Deliver()
{
  Release();
  for (auto& [receiver, event] : held_)
    if (receiver)
      QCoreApplication::postEvent(receiver, event.release());
  held_.clear();
}

void HeldInput::Drop()
{
  Release();
  held_.clear();
}

bool HeldInput::Held(QObject* receiver) const
{
  // The platform hands input to the window's QWindow, which passes it on
  // to a widget; a shortcut goes straight to the widget it names.
  auto* widget = qobject_cast<QWidget*>(window_.data());
  if (!widget)
    return false;
  if (auto* w = qobject_cast<QWindow*>(receiver))
    return w == widget->windowHandle();
  auto* target = qobject_cast<QWidget*>(receiver);
  return target && (target == widget || widget->isAncestorOf(target));
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event)
{
  // A shortcut's override only asks whether a widget takes the key itself.
  const bool input = (event->isInputEvent() && event->type() != QEvent::ShortcutOverride) ||
                     event->type() == QEvent::Shortcut;
  if (!holding_ || !input || !Held(receiver) || (passes_ && passes_(receiver, event)))
    return false;
  held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
  return true;
}
