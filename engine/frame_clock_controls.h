// The window's controls with no window, as a render and a play set them:
// the engine's model of them, set as the settings say in the order a person
// working down the window sets them, shown nowhere but in its messages. Its
// two timers run on a clock of frames of audio (AdvanceTo), as a listener
// would hear them fire.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/controls_model.h"
#include "engine/render_settings.h"

class FrameClockControls final : private ControlsView {
public:
  // `say` takes the window's plain messages (the speed group's note).
  FrameClockControls(ControlsModel::Send send, const Engine& engine,
                     std::function<void(const std::string&)> say);

  ControlsModel& Model() { return model_; }

  // As a render and a play start: the window made, its noise seeded where
  // the settings fix it, the settings applied, Start pressed.
  void StartWith(const RenderSettings& s);

  // Moves the frame clock on to `frames`, firing each timer whose due time
  // it passes, in the order they fall due.
  void AdvanceTo(std::int64_t frames);
  // Frames from now until the next timer is due; -1 when none is.
  std::int64_t UntilNextDue() const;

private:
  struct Timer {
    bool enabled = false;
    std::int64_t due = 0;
    std::uint64_t armed = 0;  // breaks ties of due
  };

  void Apply(const RenderSettings& s);

  void ShowItem(controls::Group, int) override {}
  void ShowBar(controls::Bar, const controls::BarState&) override {}
  void ShowChecked(controls::Box, bool) override {}
  void ShowText(controls::Control, const std::string&) override {}
  void ShowEnabled(controls::Control, bool) override {}
  void ShowVisible(controls::Control, bool) override {}
  void ShowTimer(controls::Clock clock, bool enabled) override;
  void ShowMessage(const std::string& text) override { say_(text); }

  std::function<void(const std::string&)> say_;
  std::int64_t now_ = 0;
  std::uint64_t armings_ = 0;
  Timer timers_[2];  // by controls::Clock
  ControlsModel model_;
};
