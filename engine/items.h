// The window's selection groups: each item's text and what it selects, in
// the window's order. The one list of them: the window lays its groups out
// from these, the command line names its choices by these indices.
#pragma once

#include "synth/types.h"

enum RangeItemIndex { kRangeWide, kRangeHF, kRangeSpeech, kRangeLF };
enum ModeItemIndex { kModeLinear, kModeLog };
enum SpeedItemIndex {
  kSpeedFastSmooth, kSpeedFastStepped, kSpeedSlow, kSpeedManual, kSpeedWhite, kSpeedPink, kSpeedNoSweep
};
// An item's index is its out_levels value.
enum ChannelsItemIndex { kChannelsInPhase, kChannelsReverse, kChannelsIndependent };

struct RangeItem {
  const char* text;
  ranges range;
  int f_min;  // Hz
  int f_max;
  const char* name;  // what the status label shows once it is chosen
};

inline constexpr RangeItem kRangeItems[] = {
    {"Wide  (20Hz .. 20KHz)", ranges::wide, 20, 20000, "wide"},
    {"HF  (1KHz .. 15KHz)", ranges::hf, 1000, 15000, "hf"},
    {"Speech  (300Hz .. 3KHz)", ranges::mf, 300, 3000, "mf"},
    {"LF  (50Hz .. 1KHz)", ranges::lf, 50, 1000, "lf"},
};

struct ModeItem {
  const char* text;
  modes mode;
};

inline constexpr ModeItem kModeItems[] = {{"Linear", modes::linear}, {"Log", modes::logarithmic}};

struct SpeedItem {
  const char* text;
  speeds speed;
};

// "Pink noise" plays white, after a message.
inline constexpr SpeedItem kSpeedItems[] = {
    {"Fast (smooth)", speeds::fast_smooth}, {"Fast (stepped)", speeds::fast_stepped},
    {"Slow", speeds::slow},                 {"Manual", speeds::manual},
    {"White noise", speeds::white},         {"Pink noise", speeds::white},
    {"No sweep", speeds::no_sweep},
};

inline constexpr const char* kChannelItems[] = {"In phase", "180° phase", "Independent"};

template <typename T, int N>
constexpr int ItemCount(const T (&)[N])
{
  return N;
}
