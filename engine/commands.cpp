/*
 * Carries out one order on the generator: the controls captured with the order are handed over
 * first, then std::visit picks the Taker overload for its command. Each alternative of
 * EngineCommand needs an overload here, or the visit does not compile.
 */
#include "engine/commands.h"

namespace {

// What each command does to the generator.
struct Taker {
  Generator& g;

  void operator()(const command::Create&) { g.CreateGenerator(); }
  void operator()(const command::Stop&) { g.StopOutput(); }
  void operator()(const command::CloseQuery&)
  {
    g.StopOutput();
    g.FinishClosing();
    g.shutoff = true;
  }
  void operator()(const command::Destroy&)
  {
    g.StopOutput();
    g.FinishClosing();
    // Released last, once the output is stopped and its closing finished.
    g.ReleaseGenerator();
  }
  void operator()(const command::StartOrStop&)
  {
    if (g.sweep_running)
      g.StopOutput();
    else
      g.StartOutput();
  }
  void operator()(const command::Range& c)
  {
    g.range = c.range;
    g.f_min = c.f_min;
    g.f_max = c.f_max;
    // The new limits are stored before the restart, so the restarted sweep begins with them.
    g.RestartIfRunning();
  }
  void operator()(const command::Mode& c)
  {
    g.log_lin = c.mode;
    g.RestartIfRunning();
  }
  // Does not restart by itself; the model sends Hold once the speed's controls are set up, and
  // that does.
  void operator()(const command::Speed& c) { g.speed = c.speed; }
  void operator()(const command::Hold&)
  {
    g.direction = directions::holding;
    g.RestartIfRunning();
  }
  void operator()(const command::Levels& c)
  {
    g.left_amplitude = c.left;
    g.right_amplitude = c.right;
  }
  void operator()(const command::Channels& c)
  {
    // An item outside the enum, such as -1, applies the current out_level again instead of casting
    // a bad value.
    if (c.item >= 0 && c.item <= static_cast<int>(out_levels::independent))
      g.SetChannels(static_cast<out_levels>(c.item));
    else
      g.SetChannels(g.out_level);
  }
  void operator()(const command::LevelsSettled&) { g.LevelsSettled(); }
  void operator()(const command::LeftFrequency&) { g.LeftFrequencyChanged(); }
  void operator()(const command::RightFrequency&) { g.RightFrequencyChanged(); }
  void operator()(const command::Lock& c) { g.locked_frequencies = c.on; }
  void operator()(const command::Chirp& c) { g.ChirpSwitched(c.on); }
  void operator()(const command::ChirpTick& c) { g.ChirpTick(c.step); }
  void operator()(const command::Nudge& c) { g.direction = c.direction; }
  void operator()(const command::Seed& c) { g.random_source.Seed(c.seed); }
};

}  // namespace

void Take(Generator& g, const Order& order)
{
  // Must come before the visit: a start or a manual law run by the command reads these values.
  g.SetControls(order.manual, order.fields);
  std::visit(Taker{g}, order.command);
}
