#include "engine/command_line_view.h"

#include "engine/controls_model.h"
#include "engine/messages.h"

void CommandLineView::Tell(const std::string& text)
{
  if (!muted_)
    say_(OneLine(text));
}

void CommandLineView::ShowAllocationFailed(Block what) { Tell(AllocationFailedText(what)); }
void CommandLineView::ShowMemoryMissing() { Tell(MemoryMissingText()); }
void CommandLineView::ShowRefusal(const std::string& text) { Tell(text); }
void CommandLineView::ShowOpenFailure(MMRESULT code) { Tell(OpenFailureText(code)); }
void CommandLineView::ShowDeviceStopped(MMRESULT code) { Tell(DeviceStoppedText(code)); }
void CommandLineView::ShowRelockFailed(int header) { Tell(RelockFailedText(header)); }

void CommandLineView::ShowStarted(speeds speed, std::int32_t f_min)
{
  if (controls_)
    controls_->Started(speed, f_min);
}

void CommandLineView::ShowOpened()
{
  if (controls_)
    controls_->Opened();
}

void CommandLineView::ShowNoMarkerYet()
{
  if (controls_)
    controls_->NoMarkerYet();
}

void CommandLineView::ShowClosed()
{
  if (controls_)
    controls_->Closed();
}

void CommandLineView::ShowManualFrequency(Side side, long double f)
{
  if (controls_)
    controls_->ManualFrequency(side, f);
}

void CommandLineView::ShowManualPosition(Side side, int position)
{
  if (controls_)
    controls_->MovedForLock(side, position);
}
