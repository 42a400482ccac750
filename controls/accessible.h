// What a screen reader gets from our own controls. A trackbar reports its
// value as the text the window gives it ("-12 dB", "300 Hz"); a label reports
// its text as shown, with its lines joined, after a name where it has one,
// and is enabled or not by its own state, as it is drawn.
// Labels that carry a live reading announce a change of it (a name change);
// one that changes many times a second may announce at most once per
// interval, so a sweep does not flood the reader.
#pragma once

// Makes the interfaces above the ones Qt hands out; the controls call it
// themselves, once is enough.
void InstallAccessibleControls();
