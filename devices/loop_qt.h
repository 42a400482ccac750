// Qt's event loop as the devices' loop (see devices/event_loop.h): a
// wake-up is heard through a socket notifier (an event notifier on
// Windows), and a later call is a queued call on it. Every Qt target of
// device notifications installs it as the fallback, so a thread with no
// loop of our own drives its devices through Qt's, as it always has.
#pragma once

void UseQtLoopWhereNoneRuns();
