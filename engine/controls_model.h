// The window's controls as one model, with their handlers under the
// window's names: what each control holds, which are shown and enabled,
// the labels' texts, and what each change does to the generator. No Qt.
//
// A view tells the model what the person did (Select, Type, Move, Check,
// the keys, the timers' ticks, Start, exit) and shows what the model tells
// it through ControlsView. Like the window's controls, a group, an edit or
// a trackbar runs its handler only on a real change, and a trackbar's
// position stays inside its range. The window is one view, the command
// line another: both end up exactly where the other would.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/items.h"

namespace controls {

enum class Group { range, mode, speed, channels };
enum class Edit { f1, f2 };
enum class Bar { left_level, right_level, low_power, left_frequency, right_frequency };
enum class Box { markers, left, right, lock, chirp };
enum class Clock { level, chirp };  // the window's two timers
// Every control whose text, enabled state or visibility the rules set.
enum class Control {
  gbFrequencyRange, grpSweepMode, grpSweepSpeed, grpChannels, edtF1, edtF2, lblFnow, grpOctaveMarkers,
  chkOctaveMarker, lblLastMarker, tkbLeftLevel, tkbRightLevel, lblLeftLevel, lblRightLevel, lblLeftAttn,
  chkLeft, chkRight, tkbLeftFrequency, tkbRightFrequency, cbLockFreq, lblFMinL, lblFMinR, lblFMaxL, lblFMaxR,
  lblFLeft, lblFRight, lblChirpCum, btnStart,
  count
};

struct BarState {
  int min = 0;
  int max = 0;
  int position = 0;
  int line_size = 1;
  int page_size = 1;
};

}  // namespace controls

// What the status label shows once a speed item is chosen; empty for none.
std::string SpeedShownAs(int item);

// How a view shows the model; each call says what one control now holds.
class ControlsView {
public:
  virtual void ShowItem(controls::Group group, int index) = 0;
  virtual void ShowBar(controls::Bar bar, const controls::BarState& state) = 0;
  virtual void ShowChecked(controls::Box box, bool checked) = 0;
  virtual void ShowText(controls::Control control, const std::string& text) = 0;
  virtual void ShowEnabled(controls::Control control, bool enabled) = 0;
  virtual void ShowVisible(controls::Control control, bool visible) = 0;
  // Enabling a timer that runs keeps its interval running.
  virtual void ShowTimer(controls::Clock clock, bool enabled) = 0;
  virtual void ShowMessage(const std::string& text) = 0;  // a plain message box

protected:
  ~ControlsView() = default;
};

class ControlsModel {
public:
  // Passes an order to the generator, wherever it lives, and returns once it has been taken.
  using Send = std::function<void(Order)>;

  // `engine` is read only for what is fixed once it is made.
  ControlsModel(ControlsView& view, Send send, const Engine& engine);
  ControlsModel(const ControlsModel&) = delete;
  ControlsModel& operator=(const ControlsModel&) = delete;

  // What the controls hold.
  int Item(controls::Group group) const { return items_[Index(group)]; }
  const std::string& EditText(controls::Edit edit) const;
  const controls::BarState& BarOf(controls::Bar bar) const { return bars_[Index(bar)]; }
  bool Checked(controls::Box box) const { return boxes_[Index(box)]; }
  long double ChirpRate() const { return chirp_rate_; }
  const std::string& Text(controls::Control control) const { return texts_[Index(control)]; }
  bool Enabled(controls::Control control) const { return enabled_[Index(control)]; }
  bool Visible(controls::Control control) const { return visible_[Index(control)]; }
  bool TimerEnabled(controls::Clock clock) const { return timers_[Index(clock)]; }

  // What the person does. A choice, text or position equal to the one the
  // control holds does nothing.
  void Select(controls::Group group, int index);  // clamped to -1..items-1; -1 chooses none
  void Type(controls::Edit edit, const std::string& text);
  void Move(controls::Bar bar, int position);
  // A click that left the box `checked`.
  void Check(controls::Box box, bool checked);
  // A click as a person makes it: nothing while the box is disabled.
  void Toggle(controls::Box box);
  void SetChirpRate(long double hz_per_second) { chirp_rate_ = hz_per_second; }
  void TimerFired(controls::Clock clock);
  void btnStartKeyDown(std::uint16_t key);  // 33 Page Up, 34 Page Down
  void btnStartClick();
  void SeedNoise(std::uint64_t seed);

  // The window's life.
  void FormCreate();
  void StopOutput();      // the Exit button's, before it closes the window
  void FormCloseQuery();  // every way of closing
  void FormDestroy();

  // What the generator reported, as the controls show it.
  void Started(speeds speed, std::int32_t f_min);
  void Opened();
  void NoMarkerYet();
  void Closed();
  void ManualFrequency(GeneratorView::Side side, long double f);
  void MovedForLock(GeneratorView::Side side, int position);  // the generator has taken it already
  // Readings, once the sink plays what they name.
  void FrequencyHeard(long double f);
  void MarkerHeard(long double f);
  void ChirpSumHeard(double sum, std::string_view decimal_point);

private:
  template <typename E>
  static constexpr std::size_t Index(E e)
  {
    return static_cast<std::size_t>(e);
  }

  void SetText(controls::Control control, const std::string& text);
  void SetEnabled(controls::Control control, bool enabled);
  void SetVisible(controls::Control control, bool visible);
  void SetTimer(controls::Clock clock, bool enabled);
  void SetEditText(controls::Edit edit, const std::string& text);
  // Trackbar setters: a position they change runs the bar's handler.
  void SetPosition(controls::Bar bar, int position);
  void SetMin(controls::Bar bar, int min);
  void SetMax(controls::Bar bar, int max);
  void SetSteps(controls::Bar bar, int line_size, int page_size);
  void BarChanged(controls::Bar bar);

  // The handlers, as the window names them.
  void gbFrequencyRangeClick();
  void grpSweepModeClick();
  void grpSweepSpeedClick();
  void edtF1Change();
  void edtF2Change();
  void tkbLeftLevelChange();
  void tkbRightLevelChange();
  void chkLeftClick();
  void grpChannelsClick();
  void TimerTimer();
  void tkbLeftFrequencyChange();
  void tkbRightFrequencyChange();
  void cbLockFreqClick();
  void cbChirpClick();
  void timerChirpTimer();
  void SetLevels();

  // Passes a command to the generator with the controls it reads as they stand.
  void Command(EngineCommand command);

  ControlsView& view_;
  Send send_;
  const Engine& engine_;

  std::array<int, 4> items_{-1, -1, -1, kChannelsInPhase};
  std::array<std::string, 2> edits_{"F1", "F2"};
  std::array<controls::BarState, 5> bars_{{
      {0, 26, 0, 1, 3},   // left level: loaded at 0, moved to 12 at creation
      {0, 26, 12, 1, 3},  // right level
      {1, 30, 20, 1, 3},  // steps per 20 dB
      {0, 10, 10, 1, 2},  // manual frequencies, until Manual widens them
      {0, 10, 10, 1, 2},
  }};
  std::array<bool, 5> boxes_{false, true, true, true, false};
  long double chirp_rate_ = 0.0L;
  std::array<std::string, static_cast<std::size_t>(controls::Control::count)> texts_;
  std::array<bool, static_cast<std::size_t>(controls::Control::count)> enabled_;
  std::array<bool, static_cast<std::size_t>(controls::Control::count)> visible_;
  std::array<bool, 2> timers_{false, false};
  bool moving_for_lock_ = false;  // a trackbar the generator moved
};
