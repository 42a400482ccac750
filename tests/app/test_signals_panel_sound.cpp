// The Signals panel and its speaker check on each sound system's test sink:
// what reaches the sink is, sample for sample, what --render --signal writes
// for the same settings.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "devices/waveout_rtaudio.h"
#include "panel/signals/signals_panel.h"
#include "panel/signals/speaker_check_view.h"
#include "tests/app/playback_support.h"
#include "tests/app/signals_panel_support.h"
#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using wavetest::OnlySystem;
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

}  // namespace

TEST(PulseSignalsPanel, PlaysWhatTheRenderWrites) { PlaysWhatTheRenderWrites(System::kPulse); }
TEST(PipeWireSignalsPanel, PlaysWhatTheRenderWrites) { PlaysWhatTheRenderWrites(System::kPipeWire); }
TEST(JackSignalsPanel, PlaysWhatTheRenderWrites) { PlaysWhatTheRenderWrites(System::kJack); }
TEST(AlsaSignalsPanel, PlaysWhatTheRenderWrites) { PlaysWhatTheRenderWrites(System::kAlsa); }
TEST(PulseSpeakerCheck, ThePairSoundsInPhaseThenInverted) { SpeakerCheckPairSoundsInPhaseThenInverted(System::kPulse); }
