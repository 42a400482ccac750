#include "engine/engine.h"

#include "synth/sweep.h"

Engine::Engine(GlobalMemory& memory, WaveOut& device, GeneratorView& view)
    : host_(this), generator_(std::make_unique<Generator>(memory, device, view, static_cast<GeneratorHost&>(*this)))
{
  generator_->SetTarget(static_cast<WaveOutTarget*>(this));
}

Engine::Engine(GlobalMemory& memory, WaveOut& device, GeneratorView& view, GeneratorHost& host,
               WaveOutTarget& target)
    : host_(&host), generator_(std::make_unique<Generator>(memory, device, view, host))
{
  generator_->SetTarget(&target);
}

Engine::~Engine() = default;

void Engine::Take(const Order& order) { ::Take(*generator_, order); }

void Engine::Notify(const WaveOutNote& note)
{
  Generator& g = *generator_;
  // The timers of a run on the frame clock fire on the chunks handed back,
  // before the refill each asks for.
  if (note.message == MM_WOM_DONE && note.device == g.hWave_out && note.header && IsStreamedSpeed(g.speed) &&
      !g.shutoff && chunk_played_) {
    returned_ += note.header->dwBufferLength / 4;
    chunk_played_(returned_);
  }
  const bool was_writing = !g.all_written;
  g.Notify(note);
  if (was_writing && g.all_written && all_written_)
    all_written_();
}

bool Engine::Deliver()
{
  bool any = false;
  while (DeliverOne())
    any = true;
  return any;
}

void Engine::LeaveThread() { generator_->LeaveThread(); }

bool Engine::Playing() const { return generator_->sweep_running; }

bool Engine::AllWritten() const { return generator_->all_written; }

std::int32_t Engine::SlowSweepChunks() const { return generator_->slow_sweep_chunks; }

bool Engine::WaitFor(const std::function<bool()>& done, int /*ms*/)
{
  // Nothing else can come while the generator waits: what the device has
  // posted is all there is.
  while (!done() && DeliverOne()) {
  }
  return done();
}

void Engine::Post(const WaveOutNote& note) { notes_.push_back(note); }

bool Engine::DeliverOne()
{
  if (notes_.empty())
    return false;
  const WaveOutNote note = notes_.front();
  notes_.pop_front();
  Notify(note);
  return true;
}
