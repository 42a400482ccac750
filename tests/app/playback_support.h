// Driving the window through whole runs on the simulated device.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <vector>

#include "controls/radiogroup.h"
#include "engine/items.h"
#include "tests/app/probe.h"

// Item indices of the selection groups, short.
constexpr int kFastSmooth = kSpeedFastSmooth, kFastStepped = kSpeedFastStepped, kSlow = kSpeedSlow,
              kManual = kSpeedManual, kWhite = kSpeedWhite, kPink = kSpeedPink, kNoSweep = kSpeedNoSweep;
constexpr int kWide = kRangeWide, kHF = kRangeHF, kSpeech = kRangeSpeech, kLF = kRangeLF;
constexpr int kLinear = kModeLinear, kLog = kModeLog;

constexpr int kChunkFrames = 11025;

// Runs the event loop until `done` holds or `ms` pass; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, int ms = 20000)
{
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Opens the window and lets the start-up level timer do its one run, so it
// cannot restart a run the test has begun.
inline TfQuorvox& OpenSettled(WindowFixture& w)
{
  TfQuorvox& f = w.Open();
  f.TimerTimer(&f);
  return f;
}

// True when every sample of 250 ms chunk `k` (0-based) is zero on both channels.
inline bool ChunkSilent(const SimWaveOut& device, std::size_t k)
{
  const auto& s = device.Played();
  for (std::size_t i = k * kChunkFrames * 2; i < (k + 1) * kChunkFrames * 2; ++i)
    if (s[i] != 0)
      return false;
  return true;
}

inline std::vector<int> SilentChunks(const SimWaveOut& device)
{
  std::vector<int> silent;
  for (std::size_t k = 0; k < device.PlayedFrames() / kChunkFrames; ++k)
    if (ChunkSilent(device, k))
      silent.push_back(static_cast<int>(k) + 1);  // counted from 1
  return silent;
}
