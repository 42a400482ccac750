#include "panel/sample_path.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "devices/event_loop.h"
#include "engine/engine_thread.h"

SamplePath::SamplePath(GlobalMemory& memory, WaveOut& wave_out, GeneratorView& view, Thread where)
{
  // Qt's loop is this thread's (QtWaveOutTarget installs it): the view's
  // calls come back through it.
  if (where == Thread::own)
    thread_ = EngineThread::Start(memory, wave_out, view, EventLoop::OfThisThread());
  if (!thread_)
    engine_ = std::make_unique<Engine>(memory, wave_out, view, static_cast<GeneratorHost&>(*this),
                                       static_cast<WaveOutTarget&>(*this));
}

SamplePath::~SamplePath() = default;

Engine& SamplePath::engine() { return thread_ ? thread_->engine() : *engine_; }

std::string SamplePath::PriorityNote() const { return thread_ ? thread_->PriorityLine() : std::string(); }

void SamplePath::Run(Order order)
{
  if (!thread_) {
    engine_->Take(order);
    return;
  }
  const std::uint64_t mine = thread_->Post(std::move(order));

  // A command sent while one waits (a timer's) waits inside the first's hold.
  std::unique_ptr<HeldInput> hold;
  if (!holding_) {
    hold = std::make_unique<HeldInput>(input_of_, passes_);
    holding_ = hold.get();
  }
  Wait(mine);
  if (!hold) {
    thread_->Drain();
    return;
  }
  hold->Release();  // a box the command shows takes input
  holding_ = nullptr;
  thread_->Drain();  // what the command showed comes before what follows it
  if (exiting_ && exiting_())
    hold->Drop();
  else
    hold->Deliver();
}

void SamplePath::Wait(std::uint64_t ticket)
{
  QElapsedTimer waited;
  waited.start();
  QTimer tick;  // bounds each blocking wait
  tick.start(20);
  // The engine's thread wakes this loop as it takes each command.
  while (!thread_->Taken(ticket) && waited.elapsed() < kCommandBoundMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SamplePath::HoldInputOf(QObject* window, HeldInput::Passes passes, std::function<bool()> exiting)
{
  input_of_ = window;
  passes_ = std::move(passes);
  exiting_ = std::move(exiting);
}

bool SamplePath::WaitFor(const std::function<bool()>& done, int ms)
{
  // Device notifications run while we wait; the person's input waits its turn.
  QElapsedTimer waited;
  waited.start();
  // A steady tick bounds each blocking wait, whatever nested loops consume.
  QTimer tick;
  tick.start(20);
  bool met = true;
  while (!done()) {
    if (waited.elapsed() >= ms) {
      met = false;
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    d->wakeUp();  // input held back during the wait would otherwise sit until the next event
  return met;
}

bool SamplePath::event(QEvent* e)
{
  if (e->type() != WaveOutEvent::EventType())
    return QtWaveOutTarget::event(e);
  engine_->Notify(static_cast<WaveOutEvent*>(e)->Note());
  return true;
}
