// Realtime priority for the thread that makes the samples (stub until the
// real one lands).
#pragma once

#include <string>

struct RealtimeGrant {
  bool granted = false;
  std::string note;
};

RealtimeGrant PromoteThisThread();
