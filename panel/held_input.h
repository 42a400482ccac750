// The person's input to the window while it waits for the generator: held
// back, as a busy window's queue holds it, and delivered in order once the
// wait and what it showed are over; except what `passes` lets through at
// once (the Exit button, which is never dropped). Input to any other
// window (a message box) is never held.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;

class HeldInput final : public QObject {
public:
  using Passes = std::function<bool(QObject* receiver, QEvent* event)>;

  // Holds from here (an event filter on the application) until Release.
  HeldInput(QObject* window, Passes passes);
  ~HeldInput() override;

  void Release();  // holds nothing more
  void Deliver();  // posts what was held, in order, to whoever is still there
  void Drop();     // forgets it

protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

private:
  bool Held(QObject* receiver) const;

  QPointer<QObject> window_;
  Passes passes_;
  bool holding_ = true;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};
