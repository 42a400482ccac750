// What the tests of exact formats share: a null sink's monitor recorded in
// our format and channel order, a signal as a float sink carries it, and
// whether a recording holds a signal exactly.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/stream_format.h"

namespace exacttest {

// The signal as JACK and a float sink carry it: each sample as a float, exactly.
inline std::vector<char> AsFloats(const std::vector<char>& signal, const StreamFormat& f)
{
  if (f.sample == StreamFormat::Sample::kF32)
    return signal;
  std::vector<char> bytes(signal.size() / f.SampleBytes() * 4);
  for (std::size_t i = 0; i < signal.size() / f.SampleBytes(); ++i) {
    float x = 0;
    if (f.sample == StreamFormat::Sample::kS16) {
      std::int16_t v;
      std::memcpy(&v, &signal[2 * i], 2);
      x = static_cast<float>(v) / 32768.f;
    } else {
      const auto* p = reinterpret_cast<const unsigned char*>(&signal[3 * i]);
      const std::uint32_t u = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
      const auto v = static_cast<std::int32_t>(u << 8) >> 8;
      x = static_cast<float>(v) / 8388608.f;
    }
    std::memcpy(&bytes[4 * i], &x, 4);
  }
  return bytes;
}

inline std::vector<char> Bytes(const std::vector<float>& v)
{
  std::vector<char> b(v.size() * 4);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// The null sink's monitor recorded in our format and channel order.
class Monitor {
public:
  testing::AssertionResult Start(const StreamFormat& f)
  {
    static const char* kPositions[] = {"front-left", "front-right", "front-center", "lfe",
                                       "rear-left",  "rear-right",  "side-left",    "side-right"};
    QStringList map;
    for (unsigned c = 0; c < f.channels; ++c)
      map << QString::fromLatin1(kPositions[c]);
    const char* format = f.sample == StreamFormat::Sample::kF32   ? "float32le"
                         : f.sample == StreamFormat::Sample::kS24 ? "s24le"
                                                                  : "s16le";
    parec_.setStandardOutputFile(dir_.filePath(QStringLiteral("monitor.raw")));
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--raw"), QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                  QStringLiteral("testsink.monitor"), QStringLiteral("--format=") + QLatin1String(format),
                  QStringLiteral("--rate=") + QString::number(f.rate),
                  QStringLiteral("--channels=") + QString::number(f.channels),
                  QStringLiteral("--channel-map=") + map.join(QLatin1Char(','))});
    if (!parec_.waitForStarted(5000))
      return testing::AssertionFailure() << "parec did not start";
    // Listed among the source outputs is not yet recording: a stream starts
    // a while after, and a sound played meanwhile is heard cut. Its first
    // bytes in the file (the monitor's silence) tell it records.
    const QString file = dir_.filePath(QStringLiteral("monitor.raw"));
    for (int i = 0; i < 250; ++i) {
      if (QFileInfo(file).size() > 0)
        return testing::AssertionSuccess();
      QThread::msleep(20);
    }
    return testing::AssertionFailure() << "parec recorded nothing from the monitor";
  }

  std::vector<char> Stop()
  {
    if (parec_.state() != QProcess::NotRunning && parec_.processId() > 0) {
      ::kill(static_cast<pid_t>(parec_.processId()), SIGINT);
      parec_.waitForFinished(5000);
    }
    QFile file(dir_.filePath(QStringLiteral("monitor.raw")));
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const QByteArray bytes = file.readAll();
    return std::vector<char>(bytes.begin(), bytes.end());
  }

private:
  QTemporaryDir dir_;
  QProcess parec_;
};

// Whether `recorded` holds `whole` from its first sound to its end, and
// silence after it.
inline testing::AssertionResult HoldsExactly(const std::vector<char>& recorded, const std::vector<char>& whole,
                                      std::size_t frame_bytes)
{
  const auto first_sound = [frame_bytes](const std::vector<char>& v) {
    const auto sound = std::find_if(v.begin(), v.end(), [](char b) { return b != 0; });
    const auto i = static_cast<std::size_t>(sound - v.begin());
    return i - i % frame_bytes;
  };
  const std::vector<char> signal(whole.begin() + static_cast<std::ptrdiff_t>(first_sound(whole)), whole.end());
  const std::size_t at = first_sound(recorded);
  if (recorded.size() < at + signal.size())
    return testing::AssertionFailure() << "the recording holds " << (recorded.size() - at) / frame_bytes
                                       << " frames from its first sound, the signal " << signal.size() / frame_bytes;
  const auto differs = std::mismatch(signal.begin(), signal.end(), recorded.begin() + static_cast<std::ptrdiff_t>(at));
  if (differs.first != signal.end()) {
    const std::size_t byte = static_cast<std::size_t>(differs.first - signal.begin());
    return testing::AssertionFailure() << "the recording differs from frame " << byte / frame_bytes << " on (byte "
                                       << byte % frame_bytes << " of the frame)";
  }
  const auto tail = recorded.begin() + static_cast<std::ptrdiff_t>(at + signal.size());
  if (std::find_if(tail, recorded.end(), [](char b) { return b != 0; }) != recorded.end())
    return testing::AssertionFailure() << "sound after the signal's end";
  return testing::AssertionSuccess();
}

}  // namespace exacttest
