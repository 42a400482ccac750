// The classic toolkit's look where the application's style differs enough to
// matter for the designed places:
// - check boxes and radio buttons: a 13-pixel indicator with the text 3
//   pixels after it (the application's style leaves 20 pixels before the
//   text, which clips short designed boxes: "R" in 25 pixels);
// - group boxes: an etched frame whose line runs through the middle of the
//   caption, so controls placed from 11 pixels down sit inside the frame
//   (the application's style starts the frame below the caption).
#pragma once

class QStyle;

// Shared instances, owned by the application.
QStyle* ClassicIndicatorStyle();
QStyle* ClassicGroupBoxStyle();
