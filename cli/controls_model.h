// The window's controls as the command line sets them, with the window's
// handlers under the same names: each setter does what the window does when
// that control changes (a radio group or trackbar only on a real change,
// clamped to its range; a box clicked only while enabled; the level and
// frequency locks), so the generator ends up exactly where the window
// would put it. No Qt, no labels: only what reaches the generator.
//
// The window's two timers run on a clock of frames of audio (AdvanceTo), as
// a listener would hear them fire.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/cli.h"
#include "engine/generator.h"

class ControlsModel {
public:
  // `say` takes the window's plain messages (the speed group's note).
  ControlsModel(Generator& generator, std::function<void(const std::string&)> say);

  // The window's creation: its controls built, FormCreate run.
  void FormCreate();
  // The settings of a render or a play, in the order a person working down
  // the window sets them.
  void Apply(const RenderSettings& s);
  // As a render and a play start: the window made, its noise seeded where
  // the settings fix it, the settings applied, Start pressed.
  void StartWith(const RenderSettings& s);
  void btnStartClick();
  void FormCloseQuery();
  void FormDestroy();
  // The generator moved a manual trackbar for the lock (its view was told).
  void MovedForLock(GeneratorView::Side side, int position);

  // Moves the frame clock on to `frames`, firing each timer whose due time
  // it passes, in the order they fall due.
  void AdvanceTo(std::int64_t frames);
  // Frames from now until the next timer is due; -1 when none is.
  std::int64_t UntilNextDue() const;

private:
  struct Bar {
    int min = 0;
    int max = 0;
    int position = 0;
  };
  struct Timer {
    bool enabled = false;
    std::int64_t due = 0;
    std::uint64_t armed = 0;  // breaks ties of due
  };

  // Setters that raise the control's event only on a real change.
  bool SetIndex(int& index, int value, int items);
  bool SetPosition(Bar& bar, int position);
  void SetMin(Bar& bar, int min);  // may move the position, which raises Change
  void SetMax(Bar& bar, int max);
  void Enable(Timer& timer, bool on);

  // The handlers, as the window names them.
  void gbFrequencyRangeClick();
  void grpSweepModeClick();
  void grpSweepSpeedClick();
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
  void BarChanged(Bar& bar);  // raises the handler bound to that bar

  // Passes an action to the generator with the controls as they stand.
  void Command(const std::function<void(Generator&)>& action);
  ManualControls ManualSnapshot() const;

  Generator& g_;
  std::function<void(const std::string&)> say_;

  int range_ = -1;     // item indices, -1 for none chosen
  int mode_ = -1;
  int speed_item_ = -1;
  int channels_ = 0;
  speeds shown_speed_ = speeds::fast_stepped;
  std::string f1_ = "F1";
  std::string f2_ = "F2";
  bool markers_enabled_ = true;
  bool markers_ = false;
  Bar left_level_{0, 26, 0};
  Bar right_level_{0, 26, 12};
  Bar low_power_{1, 30, 20};
  Bar left_frequency_{0, 10, 10};
  Bar right_frequency_{0, 10, 10};
  bool left_on_ = true;
  bool right_on_ = true;
  bool lock_ = true;
  bool chirp_on_ = false;
  long double chirp_rate_ = 0.0L;
  bool moving_for_lock_ = false;

  std::int64_t now_ = 0;
  std::uint64_t armings_ = 0;
  Timer level_timer_;
  Timer chirp_timer_;
};
