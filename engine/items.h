// The window's selection groups: each item's text, what it selects and its
// name in a render's or a play's settings (--range speech), in the window's
// order. The one list of them: the window lays its groups out from these,
// the command line reads and names its choices by them.
#pragma once

#include "synth/types.h"

enum RangeItemIndex { kRangeWide, kRangeHF, kRangeSpeech, kRangeLF };
enum ModeItemIndex { kModeLinear, kModeLog };
enum SpeedItemIndex {
  kSpeedFastSmooth, kSpeedFastStepped, kSpeedSlow, kSpeedManual, kSpeedWhite, kSpeedPink, kSpeedNoSweep
};
// An item's index is its out_levels value.
enum ChannelsItemIndex { kChannelsInPhase, kChannelsReverse, kChannelsIndependent };

// What each group holds once the window is made.
inline constexpr int kStartRange = kRangeSpeech;
inline constexpr int kStartMode = kModeLog;
inline constexpr int kStartSpeed = kSpeedFastSmooth;
inline constexpr int kStartChannels = kChannelsInPhase;

struct RangeItem {
  const char* text;
  ranges range;
  int f_min;  // Hz
  int f_max;
  const char* name;  // what the status label shows once it is chosen
  const char* setting;
};

inline constexpr RangeItem kRangeItems[] = {
    {"Wide  (20Hz .. 20KHz)", ranges::wide, 20, 20000, "wide", "wide"},
    {"HF  (1KHz .. 15KHz)", ranges::hf, 1000, 15000, "hf", "hf"},
    {"Speech  (300Hz .. 3KHz)", ranges::mf, 300, 3000, "mf", "speech"},
    {"LF  (50Hz .. 1KHz)", ranges::lf, 50, 1000, "lf", "lf"},
};

struct ModeItem {
  const char* text;
  modes mode;
  const char* setting;
};

inline constexpr ModeItem kModeItems[] = {{"Linear", modes::linear, "linear"}, {"Log", modes::logarithmic, "log"}};

struct SpeedItem {
  const char* text;
  speeds speed;
  const char* setting;
};

// "Pink noise" plays white, after a message.
inline constexpr SpeedItem kSpeedItems[] = {
    {"Fast (smooth)", speeds::fast_smooth, "fast-smooth"},
    {"Fast (stepped)", speeds::fast_stepped, "fast-stepped"},
    {"Slow", speeds::slow, "slow"},
    {"Manual", speeds::manual, "manual"},
    {"White noise", speeds::white, "white"},
    {"Pink noise", speeds::white, "pink"},
    {"No sweep", speeds::no_sweep, "no-sweep"},
};

struct ChannelItem {
  const char* text;
  const char* setting;
};

inline constexpr ChannelItem kChannelItems[] = {
    {"In phase", "in-phase"}, {"180° phase", "reverse"}, {"Independent", "independent"}};

template <typename T, int N>
constexpr int ItemCount(const T (&)[N])
{
  return N;
}
