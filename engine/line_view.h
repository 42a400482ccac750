// The generator's reports with no window, as a render and the command line
// show them: its messages one line each, through `say`; what the controls
// show, to the controls' model. Readings are left to a view that shows them
// (--play).
#pragma once

#include <functional>
#include <string>

#include "engine/controls_report_view.h"

class LineView : public ControlsReportView {
public:
  using Say = std::function<void(const std::string& line)>;
  explicit LineView(Say say) : say_(std::move(say)) {}

  // While muted, messages are dropped: after a failure already told.
  void SetMuted(bool muted) { muted_ = muted; }
  // A plain message of the window's, on one line.
  void Tell(const std::string& text, bool warning = false) override;

private:
  Say say_;
  bool muted_ = false;
};
