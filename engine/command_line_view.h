// The generator's reports with no window, as a render and the command line
// show them: its messages one line each, through `say`; what the controls
// show, to the controls' model. Readings are left to a view that shows them
// (--play).
#pragma once

#include <functional>
#include <string>

#include "engine/generator.h"

class ControlsModel;

class CommandLineView : public GeneratorView {
public:
  using Say = std::function<void(const std::string& line)>;
  explicit CommandLineView(Say say) : say_(std::move(say)) {}

  void SetControls(ControlsModel* controls) { controls_ = controls; }
  // While muted, messages are dropped: after a failure already told.
  void SetMuted(bool muted) { muted_ = muted; }
  // A plain message of the window's, on one line.
  void Tell(const std::string& text);

  void ShowAllocationFailed(Block what) override;
  void ShowMemoryMissing() override;
  void ShowRefusal(const std::string& text) override;
  void ShowOpenFailure(MMRESULT code) override;
  void ShowDeviceStopped(MMRESULT code) override;
  void ShowRelockFailed(int header) override;
  void ShowStarted(speeds speed, std::int32_t f_min) override;
  void ShowOpened() override;
  void ShowFrequencyNow(long double, std::int64_t) override {}
  void ShowLastMarker(long double, std::int64_t) override {}
  void ShowNoMarkerYet() override;
  void ShowClosed() override;
  void ShowManualFrequency(Side side, long double f) override;
  void ShowManualPosition(Side side, int position) override;
  void ShowChirpSum(double, std::int64_t) override {}

private:
  Say say_;
  ControlsModel* controls_ = nullptr;
  bool muted_ = false;
};
