// Windows: the thread at time-critical priority and, where avrt.dll is there,
// in the multimedia scheduler's "Pro Audio" class, which keeps it ahead of
// ordinary programs even when the process is not in the foreground.
#include "devices/realtime.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using AvSetCharacteristics = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
using AvRevertCharacteristics = BOOL(WINAPI*)(HANDLE);

// The class is the thread's until it ends: left when it does.
struct ProAudioClass {
  HANDLE task = nullptr;
  AvRevertCharacteristics revert = nullptr;
  ~ProAudioClass()
  {
    if (task && revert)
      revert(task);
  }
};
thread_local ProAudioClass pro_audio;

// Loaded on the first request only; absent on some trimmed systems.
bool JoinProAudioClass()
{
  if (pro_audio.task)
    return true;
  static const HMODULE avrt = LoadLibraryW(L"avrt.dll");
  if (!avrt)
    return false;
  const auto set = reinterpret_cast<AvSetCharacteristics>(
      reinterpret_cast<void*>(GetProcAddress(avrt, "AvSetMmThreadCharacteristicsW")));
  const auto revert = reinterpret_cast<AvRevertCharacteristics>(
      reinterpret_cast<void*>(GetProcAddress(avrt, "AvRevertMmThreadCharacteristics")));
  if (!set || !revert)
    return false;
  DWORD index = 0;
  pro_audio.task = set(L"Pro Audio", &index);
  pro_audio.revert = revert;
  return pro_audio.task != nullptr;
}

}  // namespace

RealtimeGrant PromoteThisThread()
{
  if (const char* setting = std::getenv("QUORVOX_REALTIME"); setting && std::string_view(setting) == "off")
    return {RealtimeWay::refused, 0, "realtime priority turned off (QUORVOX_REALTIME=off)"};

  const bool critical = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
  const DWORD error = critical ? 0 : GetLastError();
  const bool pro_audio_class = JoinProAudioClass();
  const int priority = GetThreadPriority(GetCurrentThread());
  if (critical)
    return {RealtimeWay::windows, priority,
            std::string("the sample thread runs at time-critical priority") +
                (pro_audio_class ? " in the Pro Audio class" : " (no Pro Audio class)")};
  if (pro_audio_class)
    return {RealtimeWay::windows, priority, "the sample thread runs in the Pro Audio class (time-critical priority refused)"};
  return {RealtimeWay::refused, 0,
          "the sample thread runs at normal priority: Windows refused time-critical priority (error " +
              std::to_string(error) + ") and there is no Pro Audio class"};
}
