/*
 * Turns failures and refusals into one line each for say_, by way of Tell, so that muting silences
 * them together. A position moved by hand goes to the controls instead, muted or not.
 */
#include "cli/view.h"

#include "cli/controls_model.h"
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

void CommandLineView::ShowManualPosition(Side side, int position)
{
  // Without controls the move is dropped.
  if (controls_)
    controls_->MovedForLock(side, position);
}
