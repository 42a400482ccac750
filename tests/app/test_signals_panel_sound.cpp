// The Signals panel and its speaker check on each sound system's test sink:
// what reaches the sink is, sample for sample, what --render --signal writes
// for the same settings, at 44100 Hz stereo and at an output's own 48000 Hz
// with 6 channels in 24 bits and float; an output that cannot take what is
// asked is said in the panel. The speaker check sounds each step on its own
// speakers of a 5.1 sink, in phase and inverted as it announces.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "devices/device_choice.h"
#include "devices/waveout_rtaudio.h"
#include "panel/signals/signals_panel.h"
#include "panel/signals/speaker_check_view.h"
#include "tests/app/exact_sink_support.h"
#include "tests/app/playback_support.h"
#include "tests/app/signals_panel_support.h"
#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using exacttest::AsFloats;
using exacttest::Bytes;
using exacttest::HoldsExactly;
using exacttest::Monitor;
using wavetest::OnlySystem;
using wavetest::OwnServer;
using wavetest::SinkRecorder;
using wavetest::System;

using signalstest::FirstSound;

std::vector<std::int16_t> Rendered(const QStringList& args)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("expected.wav"));
  const rendertest::Run run = rendertest::RunIn(dir.path(), QStringList(args) << QStringLiteral("--render") << file);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  return signalstest::ReadShorts(file);
}

StreamFormat Format(unsigned rate, StreamFormat::Sample sample, unsigned channels)
{
  StreamFormat f;
  f.rate = rate;
  f.sample = sample;
  f.channels = channels;
  f.speakers = (1u << channels) - 1;
  f.exact = true;
  return f;
}

// The render's samples as a sink carries them: little-endian 16 or 24-bit
// integers (`in32`: 24 bits in the top of 32, as a card takes them), or
// floats.
std::vector<char> RenderedBytes(const QStringList& args, StreamFormat::Sample sample, bool in32 = false)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("expected.wav"));
  const rendertest::Run run = rendertest::RunIn(dir.path(), QStringList(args) << QStringLiteral("--render") << file);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  SF_INFO info{};
  SNDFILE* f = sf_open(file.toLocal8Bit().constData(), SFM_READ, &info);
  if (!f)
    return {};
  const auto n = static_cast<std::size_t>(info.frames * info.channels);
  std::vector<char> bytes;
  if (sample == StreamFormat::Sample::kF32) {
    std::vector<float> v(n);
    sf_read_float(f, v.data(), static_cast<sf_count_t>(n));
    bytes = Bytes(v);
  } else {
    std::vector<int> v(n);  // left-justified in 32 bits
    sf_read_int(f, v.data(), static_cast<sf_count_t>(n));
    const std::size_t width = in32 ? 4 : sample == StreamFormat::Sample::kS16 ? 2 : 3;
    for (const int x : v)
      for (std::size_t b = 0; b < width; ++b)
        bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(x) >> (8 * (4 - width + b))) & 0xFF));
  }
  sf_close(f);
  return bytes;
}

// Floats' -0 as +0, the same number: a fade's first frame carries -0 where
// the noise under it is negative, and PulseAudio's mixing makes it +0.
std::vector<char> ZerosPositive(std::vector<char> floats)
{
  for (std::size_t i = 0; i + 4 <= floats.size(); i += 4)
    if (floats[i] == 0 && floats[i + 1] == 0 && floats[i + 2] == 0 && static_cast<unsigned char>(floats[i + 3]) == 0x80)
      floats[i + 3] = 0;
  return floats;
}

std::optional<OutputDevice> JackOutput(const std::string& name)
{
  for (const OutputDevice& d : SystemOutputs("jack"))
    if (d.name == name)
      return d;
  return std::nullopt;
}

// A Signals panel on the test sink of one system, which is recorded.
struct PanelAtSink {
  explicit PanelAtSink(System system)
  {
    if (!wavetest::TestSink(system, card, dir))
      return;
    only.emplace(system, dir);
    recorder.emplace(system, dir);
    ready = recorder->Start();
    if (const auto sink = recorder->Device())
      device.ChooseDevice(*sink);
    panel.emplace(device, presets.path().toStdString());
  }
  std::vector<std::int16_t> Recorded()
  {
    RunUntil([] { return false; }, 300);  // the sink's last frames reach the recorder
    return recorder->Stop();
  }

  bool ready = false;
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  std::optional<OnlySystem> only;
  std::optional<SinkRecorder> recorder;
  RtAudioWaveOut device;
  QTemporaryDir presets;
  std::optional<SignalsPanel> panel;
};

void PlaysWhatTheRenderWrites(System system)
{
  const std::vector<std::int16_t> expected =
      Rendered({"--signal", "pink", "--seed", "9", "--seconds", "1.5", "--dbfs", "-18", "--on", "FR"});
  ASSERT_EQ(expected.size(), 2u * 66150);
  PanelAtSink at_sink(system);
  ASSERT_TRUE(at_sink.ready);
  SignalsPanel& panel = *at_sink.panel;
  ASSERT_TRUE(panel.ShowSettings({{"signal", "pink"}, {"seed", "9"}, {"seconds", "1.5"}, {"dbfs", "-18"}, {"on", "FR"}}));
  panel.start->click();
  EXPECT_EQ(panel.Message(), QString());
  EXPECT_TRUE(RunUntil([&] { return !panel.Playing(); }, 10000));
  const std::vector<std::int16_t> recorded = at_sink.Recorded();
  const std::size_t e = FirstSound(expected);
  std::size_t frames = 0;
  EXPECT_TRUE(wavetest::PlaysExactly(recorded, FirstSound(recorded),
                                     std::span<const std::int16_t>(expected).subspan(2 * e), frames));
  EXPECT_EQ(frames, expected.size() / 2 - e);
  EXPECT_EQ(panel.Message(), QString());
}

// The speaker check's pair for the front right: A in phase, then B with the
// right turned, exactly, at the sink.
void SpeakerCheckPairSoundsInPhaseThenInverted(System system)
{
  PanelAtSink at_sink(system);
  ASSERT_TRUE(at_sink.ready);
  SpeakerCheckView* check = at_sink.panel->OpenSpeakerCheck();
  for (int answer = 0; answer < 2; ++answer) {  // front left, front right: heard there
    ASSERT_TRUE(RunUntil([&] { return check->Asking() && !check->Playing(); }, 20000));
    check->yes->click();
  }
  ASSERT_TRUE(RunUntil([&] { return check->Asking() && !check->Playing(); }, 20000));
  EXPECT_EQ(check->announce->text(), QStringLiteral("Front right with front left, B: front right inverted"));
  const std::vector<std::int16_t> recorded = at_sink.Recorded();

  // The pair is the last sound: A, then (a play of its own, after a short
  // silence) B.
  const std::vector<std::int16_t> a =
      Rendered({"--signal", "brown", "--seed", "1", "--seconds", "2", "--fade", "50", "--dither", "none", "--dbfs",
                "-20"});
  ASSERT_EQ(a.size(), 2u * 88200);
  std::vector<std::int16_t> turned(a);
  for (std::size_t f = 0; f < 88200; ++f)
    turned[2 * f + 1] = static_cast<std::int16_t>(-turned[2 * f + 1]);
  // A starts after the front right's last pulse, the last sound on the right alone.
  std::size_t at = 0;
  for (std::size_t f = 0; f < recorded.size() / 2; ++f)
    if (recorded[2 * f] == 0 && recorded[2 * f + 1] != 0)
      at = f + 1;
  const auto next_sound = [&](std::size_t f) {
    while (f < recorded.size() / 2 && recorded[2 * f] == 0 && recorded[2 * f + 1] == 0)
      ++f;
    return f;
  };
  const std::size_t e = FirstSound(a);
  const std::vector<std::int16_t>& b = turned;
  for (const std::vector<std::int16_t>* expected : {&a, &b}) {
    at = next_sound(at);
    const std::size_t frames =
        wavetest::MatchingFrames(recorded, at, std::span<const std::int16_t>(*expected).subspan(2 * e));
    EXPECT_EQ(frames, 88200 - e) << (expected == &a ? "A" : "B") << " from recorded frame " << at;
    at += frames;
  }
  EXPECT_EQ(next_sound(at), recorded.size() / 2);  // nothing after B
}


// At the output's own rate (48000 Hz, which the panel is not told), in the
// format and outputs chosen: PulseAudio's and PipeWire's null sinks, JACK's
// recorder and ALSA's test card hold the render's samples exactly, each on
// its channel.
void PlaysWhatTheRenderWritesAtTheOutputsOwnRate(System system)
{
  const bool jack = system == System::kJack;
  const bool alsa = system == System::kAlsa;
  const struct {
    StreamFormat::Sample sample;
    const char* format;
    const char* sink_format;
  } cases[] = {
      {StreamFormat::Sample::kS24, "s24", "s24le"},
      {StreamFormat::Sample::kF32, "f32", "float32le"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const StreamFormat f = Format(48000, c.sample, 6);
    const std::vector<std::pair<std::string, std::string>> settings = {{"signal", "pink"}, {"seed", "9"},    {"seconds", "1"},      {"dbfs", "-18"},
                                        {"format", c.format}, {"outputs", "6"}, {"on", "FC,LFE,BR"}};
    QStringList args = {QStringLiteral("--rate"), QStringLiteral("48000")};
    for (const auto& [name, value] : settings)
      args << QStringLiteral("--") + QString::fromStdString(name) << QString::fromStdString(value);
    const std::vector<char> expected = RenderedBytes(args, c.sample, alsa);
    ASSERT_EQ(expected.size(), 48000 * (alsa ? std::size_t{4} * 6 : f.FrameBytes()));

    std::optional<OwnServer> server;
    std::optional<wavetest::AlsaCard> card;
    std::optional<OnlySystem> only;
    if (alsa) {
      card.emplace(48000, 6, "S16_LE S32_LE FLOAT_LE");
      ASSERT_TRUE(card->Ready());
      only.emplace(system, card->Dir());
    } else {
      if (jack)
        server.emplace(system, 48000);
      else
        server.emplace(system, 48000, 6, c.sink_format);
      ASSERT_TRUE(server->Start());
    }
    Monitor monitor;
    wavetest::JackRecorder recorder;
    RtAudioWaveOut device;
    std::optional<OutputDevice> chosen;
    if (jack) {
      ASSERT_TRUE(recorder.Start(true, 4, 48000, 6));
      chosen = JackOutput(recorder.Name());
      ASSERT_TRUE(chosen);
      device.ChooseDevice(*chosen);
    } else if (!alsa) {
      ASSERT_TRUE(monitor.Start(f));
    }
    QTemporaryDir presets;
    SignalsPanel panel(device, presets.path().toStdString(), nullptr,
                       [chosen] { return OwnRateOfOutput(chosen ? &*chosen : nullptr); });
    ASSERT_TRUE(panel.ShowSettings(settings)) << panel.Message().toStdString();
    EXPECT_EQ(panel.rate->currentData().toInt(), 0);  // the output's own
    panel.start->click();
    ASSERT_TRUE(RunUntil([&] { return !panel.Playing(); }, 10000));
    RunUntil([] { return false; }, 300);  // the sink's last frames reach the recorder
    EXPECT_EQ(panel.Message(), QString());
    if (jack) {
      recorder.Stop();
      EXPECT_TRUE(HoldsExactly(Bytes(recorder.Floats()), AsFloats(expected, f), std::size_t{4} * 6));
    } else if (alsa) {
      QFile played(card->Played());
      ASSERT_TRUE(played.open(QIODevice::ReadOnly));
      const QByteArray bytes = played.readAll();
      EXPECT_TRUE(HoldsExactly(std::vector<char>(bytes.begin(), bytes.end()), expected, std::size_t{4} * 6));
    } else {
      const bool floats = c.sample == StreamFormat::Sample::kF32;
      EXPECT_TRUE(HoldsExactly(floats ? ZerosPositive(monitor.Stop()) : monitor.Stop(),
                               floats ? ZerosPositive(expected) : expected, f.FrameBytes()));
    }
  }
}

// What a 48000 Hz stereo 16-bit sink cannot take as it is plays nothing and
// is said in the panel in the words of --play --signal.
TEST(PulseSignalsPanel, WhatTheOutputCannotTakeIsSaidAndNothingPlays)
{
  OwnServer server(System::kPulse, 48000, 2, "s16le");
  ASSERT_TRUE(server.Start());
  RtAudioWaveOut device;
  QTemporaryDir presets;
  SignalsPanel panel(device, presets.path().toStdString(), nullptr, [] { return OwnRateOfOutput(nullptr); });
  const struct {
    std::vector<std::pair<std::string, std::string>> settings;
    const char* asked;
  } cases[] = {
      {{{"signal", "sine"}, {"outputs", "6"}}, "48000 Hz, 16-bit, 6 channels"},
      {{{"signal", "sine"}, {"rate", "96000"}}, "96000 Hz, 16-bit, 2 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_TRUE(panel.ShowSettings(c.settings)) << panel.Message().toStdString();
    panel.start->click();
    ASSERT_TRUE(RunUntil([&] { return !panel.Playing() && !panel.Message().isEmpty(); }, 10000));
    EXPECT_EQ(panel.Message().toStdString(), std::string("the output plays 48000 Hz, 16-bit, 2 channels and cannot take ") +
                                                 c.asked +
                                                 " as it is: --rate, --format and --outputs ask for what it takes");
  }
}

// The speaker check of a 5.1 sink at its own 48000 Hz: each speaker's three
// pulses of pink noise on that speaker alone, then each speaker's pair with
// the front left, in phase and then with that speaker inverted, sample for
// sample as the renders of the same noises, and nothing else.
TEST(PulseSpeakerCheck, EachStepSoundsOnItsSpeakersOfAFivePointOneSink)
{
  constexpr unsigned kOutputs = 6;
  const char* const names[kOutputs] = {"FL", "FR", "FC", "LFE", "BL", "BR"};
  const StreamFormat f = Format(48000, StreamFormat::Sample::kS16, kOutputs);
  const std::size_t frame_bytes = f.FrameBytes();
  const auto render = [&](const char* signal, const char* seconds, const char* fade, const QString& on) {
    return RenderedBytes({"--signal", signal, "--seed", "1", "--seconds", seconds, "--fade", fade, "--dither", "none",
                          "--dbfs", "-20", "--rate", "48000", "--outputs", "6", "--on", on},
                         f.sample);
  };
  std::vector<std::vector<char>> sounds;  // in the order they should sound
  for (unsigned i = 0; i < kOutputs; ++i) {
    const std::vector<char> pulse = render("pink", "0.5", "20", QString::fromLatin1(names[i]));
    sounds.insert(sounds.end(), 3, pulse);
  }
  for (unsigned i = 1; i < kOutputs; ++i) {
    std::vector<char> a = render("brown", "2", "50", QStringLiteral("FL,") + QString::fromLatin1(names[i]));
    std::vector<char> b = a;
    for (std::size_t frame = 0; frame < b.size() / frame_bytes; ++frame) {
      std::int16_t v;
      std::memcpy(&v, &b[frame * frame_bytes + 2 * i], 2);
      v = static_cast<std::int16_t>(-v);
      std::memcpy(&b[frame * frame_bytes + 2 * i], &v, 2);
    }
    sounds.push_back(std::move(a));
    sounds.push_back(std::move(b));
  }

  OwnServer server(System::kPulse, 48000, kOutputs, "s16le");
  ASSERT_TRUE(server.Start());
  Monitor monitor;
  ASSERT_TRUE(monitor.Start(f));
  RtAudioWaveOut device;
  QTemporaryDir presets;
  SignalsPanel panel(device, presets.path().toStdString(), nullptr, [] { return OwnRateOfOutput(nullptr); });
  panel.outputs->setCurrentIndex(kOutputs - 1);
  SpeakerCheckView* check = panel.OpenSpeakerCheck();
  while (check->Step() < check->Steps()) {
    ASSERT_TRUE(RunUntil([&] { return check->Asking() && !check->Playing(); }, 20000)) << check->Step();
    if (check->yes->isVisible())
      check->yes->click();
    else
      check->a->click();
  }
  RunUntil([] { return false; }, 300);  // the sink's last frames reach the monitor
  const std::vector<char> recorded = monitor.Stop();

  const std::size_t frames = recorded.size() / frame_bytes;
  const auto silent = [&](const std::vector<char>& v, std::size_t frame) {
    return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(frame * frame_bytes),
                       v.begin() + static_cast<std::ptrdiff_t>((frame + 1) * frame_bytes), [](char b) { return b == 0; });
  };
  std::size_t at = 0;
  for (std::size_t k = 0; k < sounds.size(); ++k) {
    SCOPED_TRACE("sound " + std::to_string(k));
    const std::vector<char>& sound = sounds[k];
    std::size_t from = 0;
    while (silent(sound, from))
      ++from;
    while (at < frames && silent(recorded, at))
      ++at;
    std::size_t n = 0;
    while (at + n < frames && from + n < sound.size() / frame_bytes &&
           std::equal(sound.begin() + static_cast<std::ptrdiff_t>((from + n) * frame_bytes),
                      sound.begin() + static_cast<std::ptrdiff_t>((from + n + 1) * frame_bytes),
                      recorded.begin() + static_cast<std::ptrdiff_t>((at + n) * frame_bytes)))
      ++n;
    ASSERT_EQ(n, sound.size() / frame_bytes - from) << "from recorded frame " << at;
    at += n;
  }
  while (at < frames && silent(recorded, at))
    ++at;
  EXPECT_EQ(at, frames);  // nothing after the last pair
}

}  // namespace

TEST(PulseSignalsPanel, PlaysWhatTheRenderWrites)
{
  PlaysWhatTheRenderWrites(System::kPulse);
  PlaysWhatTheRenderWritesAtTheOutputsOwnRate(System::kPulse);
}
TEST(PipeWireSignalsPanel, PlaysWhatTheRenderWrites)
{
  PlaysWhatTheRenderWrites(System::kPipeWire);
  PlaysWhatTheRenderWritesAtTheOutputsOwnRate(System::kPipeWire);
}
TEST(JackSignalsPanel, PlaysWhatTheRenderWrites)
{
  PlaysWhatTheRenderWrites(System::kJack);
  PlaysWhatTheRenderWritesAtTheOutputsOwnRate(System::kJack);
}
TEST(AlsaSignalsPanel, PlaysWhatTheRenderWrites)
{
  PlaysWhatTheRenderWrites(System::kAlsa);
  PlaysWhatTheRenderWritesAtTheOutputsOwnRate(System::kAlsa);
}
TEST(PulseSpeakerCheck, ThePairSoundsInPhaseThenInverted) { SpeakerCheckPairSoundsInPhaseThenInverted(System::kPulse); }
