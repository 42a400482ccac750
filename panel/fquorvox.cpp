/*
 * Builds the window around a sample path, which supplies the engine, and a controls model whose
 * orders go out through Send. A close that comes while the path waits on an order is refused and
 * noted in exit_asked_; Send then posts the real close once the wait is over. Construction and
 * destruction follow a fixed order, because the model uses the path's engine and the path may
 * report to the window until it is gone.
 */
#include "panel/fquorvox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "controls/dialogs.h"
#include "panel/sample_path.h"

// engine_ is read from path_ and model_ is built on *engine_, so the header must keep declaring
// these three in this order.
TfQuorvox::TfQuorvox(QuorvoxPlatform platform, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      path_(std::make_unique<SamplePath>(platform.memory, platform.waveOut, static_cast<GeneratorView&>(*this),
                                         platform.sample_thread ? SamplePath::Thread::own
                                                                : SamplePath::Thread::window)),
      engine_(&path_->engine()),
      model_(std::make_unique<ControlsModel>(
          static_cast<ControlsView&>(*this),
          [this](Order order) { Send(std::move(order)); },
          *engine_))
{
  SetControls(model_.get());
  path_->HoldInputOf(
      this, [this](QObject* receiver, QEvent* event) { return PressesExit(receiver, event); },
      [this] { return exit_asked_; });
  readings_clock_ = new QTimer(this);
  readings_clock_->setSingleShot(true);
  readings_clock_->setTimerType(Qt::PreciseTimer);
  connect(readings_clock_, &QTimer::timeout, this, [this] { ShowHeardReadings(); });
  CreateControls();
  NameControls();
  FormCreate(this);
}

TfQuorvox::~TfQuorvox()
{
  // Left to themselves, members are destroyed in reverse order, the model before the path.
  // Resetting the path by hand lets it finish while the model still exists.
  FormDestroy(this);
  path_.reset();  // its last reports reach a whole window
}

void TfQuorvox::SeedNoise(std::uint64_t seed) { model_->SeedNoise(seed); }

std::string TfQuorvox::SamplePriorityNote() const { return path_->PriorityNote(); }

void TfQuorvox::Send(Order order)
{
  path_->Run(std::move(order));
  // exit_posted_ is set before the close is queued, so an order sent by StopOutput cannot post a
  // second one. Queuing lets the model call that led here return before the window closes.
  if (exit_asked_ && !path_->Waiting() && !exit_posted_) {
    exit_posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          StopOutput();
          close();
        },
        Qt::QueuedConnection);
  }
}

bool TfQuorvox::PressesExit(QObject* receiver, QEvent* event) const
{
  if (receiver == btnExit)
    return true;
  if (!btnExit->isEnabled() || !btnExit->isVisible())
    return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick: {
    // The position is taken as relative to this window and mapped into the button's own
    // coordinates before the test.
    const QPointF at = static_cast<QMouseEvent*>(event)->position();
    return btnExit->rect().contains(btnExit->mapFrom(this, at.toPoint()));
  }
  case QEvent::KeyPress:
  // A key counts only while Exit has the focus.
  case QEvent::KeyRelease: return QApplication::focusWidget() == btnExit;
  default: return false;
  }
}

void TfQuorvox::Tell(const std::string& text, bool warning)
{
  if (exit_asked_)
    return;
  if (warning)
    platform_.dialogs.ShowWarning(QString::fromStdString(text));
  else
    platform_.dialogs.ShowMessage(QString::fromStdString(text));
}

void TfQuorvox::closeEvent(QCloseEvent* event)
{
  if (path_->Waiting()) {
    exit_asked_ = true;  // closed once the order is taken
    event->ignore();
    return;
  }
  // Starts as true, so FormCloseQuery has to clear it to keep the window open.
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
  // A 1920 wide screen starting at x = 0 and an 800 wide frame give x = 560. Adding s.x() keeps
  // the window on its own screen when several sit side by side.
  move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
}
