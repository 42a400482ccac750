/*
 * Splits the generator's reports in two: failures and refusals become texts for Tell, while
 * changes in the run's state go to the controls' model. Until SetControls has given a model, state
 * reports are dropped, but messages still reach Tell.
 */
#include "engine/controls_report_view.h"

#include "engine/controls_model.h"
#include "engine/messages.h"

void ControlsReportView::ShowAllocationFailed(Block what) { Tell(AllocationFailedText(what)); }
void ControlsReportView::ShowMemoryMissing() { Tell(MemoryMissingText()); }
void ControlsReportView::ShowRefusal(const std::string& text) { Tell(text); }
// The one message sent as a warning, and the one that uses the view's decimal point.
void ControlsReportView::ShowOpenFailure(MMRESULT code) { Tell(OpenFailureText(code, DecimalPoint()), true); }
void ControlsReportView::ShowDeviceStopped(MMRESULT code) { Tell(DeviceStoppedText(code)); }
void ControlsReportView::ShowRelockFailed(int header) { Tell(RelockFailedText(header)); }

void ControlsReportView::ShowStarted(speeds speed, std::int32_t f_min)
{
  if (controls_)
    controls_->Started(speed, f_min);
}

void ControlsReportView::ShowOpened()
{
  if (controls_)
    controls_->Opened();
}

void ControlsReportView::ShowNoMarkerYet()
{
  if (controls_)
    controls_->NoMarkerYet();
}

void ControlsReportView::ShowClosed()
{
  if (controls_)
    controls_->Closed();
}

void ControlsReportView::ShowManualFrequency(Side side, long double f)
{
  if (controls_)
    controls_->ManualFrequency(side, f);
}

void ControlsReportView::ShowManualPosition(Side side, int position)
{
  // The model moves the bar without sending an order back.
  if (controls_)
    controls_->MovedForLock(side, position);
}
