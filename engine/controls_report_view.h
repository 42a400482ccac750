// The generator's reports to a view whose controls are the engine's model
// of them (ControlsModel): what a run does to the controls goes to the
// model, each message to the view as one text. The window and a run with
// no window both show them so; readings are the view's to show when heard.
#pragma once

#include <cstdint>
#include <string>

#include "engine/generator.h"

class ControlsModel;

class ControlsReportView : public GeneratorView {
public:
  void SetControls(ControlsModel* controls) { controls_ = controls; }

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

  // A message; `warning`: the device would not open.
  virtual void Tell(const std::string& text, bool warning = false) = 0;

protected:
  ~ControlsReportView() = default;
  // The decimal point of the numbers in a message.
  virtual std::string DecimalPoint() const { return "."; }

private:
  ControlsModel* controls_ = nullptr;
};
