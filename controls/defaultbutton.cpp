#include "controls/defaultbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// Keys a child leaves unaccepted travel up to the window, where this sees them.
class DefaultButtonFilter final : public QObject {
public:
  DefaultButtonFilter(QWidget* window, QPushButton* button) : QObject(window), button_(button) {}

protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override
  {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
      return false;
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (!button_ || !button_->isEnabled() || !button_->isVisible())
      return false;
    button_->click();
    return true;
  }

private:
  QPointer<QPushButton> button_;
};

}  // namespace

void SetDefaultButton(QWidget* window, QPushButton* button)
{
  button->setDefault(true);
  button->setAutoDefault(true);
  auto* filter = new DefaultButtonFilter(window, button);
  window->installEventFilter(filter);
  // Outside a dialog a push button drops its default state for good when it
  // loses the focus. The default button shows its frame again whenever the
  // focus is on anything but another push button of the window.
  QObject::connect(qApp, &QApplication::focusChanged, filter, [window, button](QWidget* /*old*/, QWidget* now) {
    if (!now || now->window() != window)
      return;
    auto* pushed = qobject_cast<QPushButton*>(now);
    button->setDefault(!pushed || pushed == button);
  });
}
