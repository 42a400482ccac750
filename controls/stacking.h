// Labels and gradients are painted-only controls: they stay beneath every
// other child of their container, in the order they were made, and clicks
// pass through labels to what lies beneath. Holds also for labels added
// later, once they are polished (when shown).
#pragma once

class QWidget;

void KeepGraphicControlsBelow(QWidget* container);
