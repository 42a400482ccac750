// The Signals panel: what it plays is what --render --signal writes for the
// same settings; presets round-trip and damaged ones change nothing;
// refusals are one line in the panel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <vector>

#include "devices/waveout_sim.h"
#include "panel/signals/signals_panel.h"
#include "panel/signals/speaker_check_view.h"
#include "panel/signals/speaker_picture.h"
#include "tests/app/signals_panel_support.h"
#include "tests/app/test_render_support.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

using signalstest::ReadShorts;

// The panel's play ends on its own thread; its report comes through the loop.
bool WaitUntilStopped(SignalsPanel& panel)
{
  return QTest::qWaitFor([&] { return !panel.Playing() && panel.start->text() == QStringLiteral("Sta&rt"); }, 10000);
}

struct Panel {
  SimWaveOut device;
  QTemporaryDir presets;
  SignalsPanel panel{device, presets.path().toStdString()};
};

}  // namespace

TEST(SignalsPanel, PlaysWhatTheRenderWritesForTheSameSettings)
{
  // name, settings typed, command line of the render
  const std::vector<std::pair<Settings, QStringList>> cases = {
      {{{"signal", "sine"}, {"freq", "997"}, {"seconds", "0.5"}},
       {"--signal", "sine", "--freq", "997", "--seconds", "0.5"}},
      {{{"signal", "pink"}, {"seed", "7"}, {"seconds", "0.3"}, {"dbfs", "-18"}, {"on", "FR"}},
       {"--signal", "pink", "--seed", "7", "--seconds", "0.3", "--dbfs", "-18", "--on", "FR"}},
      {{{"signal", "dtmf"}, {"digits", "159#"}}, {"--signal", "dtmf", "--digits", "159#"}},
      {{{"signal", "exp-sweep"}, {"from", "100"}, {"to", "8000"}, {"seconds", "0.4"}, {"fade", "0"}},
       {"--signal", "exp-sweep", "--from", "100", "--to", "8000", "--seconds", "0.4", "--fade", "0"}},
  };
  QTemporaryDir dir;
  for (const auto& [settings, args] : cases) {
    SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
    Panel p;
    ASSERT_TRUE(p.panel.ShowSettings(settings)) << p.panel.Message().toStdString();
    p.panel.start->click();
    EXPECT_EQ(p.panel.Message(), QString());
    ASSERT_TRUE(WaitUntilStopped(p.panel));

    const QString file = dir.filePath(QStringLiteral("render.wav"));
    const rendertest::Run run = rendertest::RunIn(dir.path(), QStringList(args) << QStringLiteral("--render") << file);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const std::vector<std::int16_t> rendered = ReadShorts(file);
    ASSERT_FALSE(rendered.empty());
    EXPECT_TRUE(p.device.Played() == rendered)
        << "played " << p.device.PlayedFrames() << " frames, rendered " << rendered.size() / 2;
    EXPECT_FALSE(p.device.IsOpen());
    EXPECT_EQ(p.device.counts().violations, 0) << p.device.ViolationLog().join(QLatin1Char('\n')).toStdString();
  }
}

TEST(SignalsPanel, StopFadesOutAndClosesTheDevice)
{
  Panel p;
  SimWaveOut stepped(SimWaveOut::Pace::Stepped);
  SignalsPanel panel(stepped, p.presets.path().toStdString());
  panel.signal->setCurrentText(QStringLiteral("sine"));
  panel.start->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stepped.Queued() == 4; }, 5000));
  EXPECT_EQ(panel.start->text(), QStringLiteral("Sto&p"));
  panel.start->click();  // the fade is made from the next block on
  // Play the queue out as a card would: the blocks made after the Stop end in silence.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    stepped.PlayNext();
    return !panel.Playing();
  }, 5000));
  ASSERT_TRUE(WaitUntilStopped(panel));
  const std::vector<std::int16_t>& played = stepped.Played();
  // The four blocks queued before the Stop (4 x 100 ms), then the 5 ms
  // fade of 220 frames (5 ms of 44100 Hz, 220.5 rounded to even) down to
  // the dither's one step.
  EXPECT_EQ(stepped.PlayedFrames(), 4 * 4410 + 220u);
  for (std::size_t i = played.size() - 4; i < played.size(); ++i)
    EXPECT_LE(std::abs(played[i]), 1) << i;
  EXPECT_FALSE(stepped.IsOpen());
}

TEST(SignalsPanel, RefusalsAreOneLineInThePanelAndPlayNothing)
{
  // The last two are the output's: this one plays only 44100 Hz, 16-bit stereo.
  const char* const takes = "the output plays 44100 Hz, 16-bit, 2 channels and cannot take ";
  const char* const ask = " as it is: --rate, --format and --outputs ask for what it takes";
  const std::vector<std::pair<Settings, QString>> cases = {
      {{{"signal", "square"}, {"dbfs", "3"}}, QStringLiteral("dBFS")},     // its peak would clip
      {{{"signal", "sine"}, {"freq", "30000"}}, QStringLiteral("30000")},  // above half the rate
      {{{"signal", "sine"}, {"rate", "48000"}},
       QString::fromLatin1(takes) + QStringLiteral("48000 Hz, 16-bit, 2 channels") + QLatin1String(ask)},
      {{{"signal", "sine"}, {"outputs", "6"}, {"format", "f32"}},
       QString::fromLatin1(takes) + QStringLiteral("44100 Hz, 32-bit float, 6 channels") + QLatin1String(ask)},
  };
  for (const auto& [settings, word] : cases) {
    Panel p;
    // Set the controls directly: some of these settings are refused only on Start.
    for (const auto& [name, value] : settings) {
      if (name == "signal")
        p.panel.signal->setCurrentText(QString::fromStdString(value));
      else if (name == "dbfs")
        p.panel.level->setValue(std::stod(value));
      else if (name == "rate")
        p.panel.rate->setCurrentIndex(p.panel.rate->findData(std::stoi(value)));
      else if (name == "outputs")
        p.panel.outputs->setCurrentIndex(std::stoi(value) - 1);
      else if (name == "format")
        p.panel.format->setCurrentText(QString::fromStdString(value));
      else
        p.panel.fields.at(name)->setText(QString::fromStdString(value));
    }
    p.panel.start->click();
    ASSERT_TRUE(WaitUntilStopped(p.panel));
    SCOPED_TRACE(p.panel.Message().toStdString());
    EXPECT_TRUE(p.panel.Message().contains(word));
    EXPECT_FALSE(p.panel.Message().contains(QLatin1Char('\n')));
    EXPECT_FALSE(p.panel.Playing());
    EXPECT_EQ(p.device.counts().opens, 0);
  }
}

TEST(SignalsPanel, AnOutputInUseIsSaidInThePanel)
{
  Panel p;
  p.device.RefuseOpen(MMSYSERR_ALLOCATED);
  p.panel.start->click();
  ASSERT_TRUE(WaitUntilStopped(p.panel));
  EXPECT_EQ(p.panel.Message(), QStringLiteral("the output is busy: something else plays on it"));
}

TEST(SignalsPanel, EveryPresetRoundTripsThroughItsFile)
{
  const std::vector<Settings> cases = {
      {{"signal", "pink"}, {"seed", "42"}, {"dbfs", "-26.5"}, {"fade", "20"}, {"rate", "48000"}, {"format", "s24"},
       {"outputs", "6"}, {"on", "FC,LFE"}},
      {{"signal", "two-tone"}, {"freq", "60,7000"}, {"ratio", "4"}, {"seconds", "3"}, {"dbfs", "-10"}, {"fade", "5"},
       {"rate", "44100"}, {"format", "f32"}, {"outputs", "2"}},
      {{"signal", "burst"}, {"freq", "1000"}, {"cycles", "5"}, {"off", "15"}, {"dbfs", "-20"}, {"fade", "0"},
       {"rate", "96000"}, {"format", "s16"}, {"outputs", "8"}, {"on", "SL,SR"}},
  };
  Panel p;
  for (const Settings& settings : cases) {
    ASSERT_TRUE(p.panel.ShowSettings(settings)) << p.panel.Message().toStdString();
    const Settings shown = p.panel.Settings();
    ASSERT_TRUE(p.panel.SavePreset(QStringLiteral("week"))) << p.panel.Message().toStdString();
    ASSERT_TRUE(p.panel.ShowSettings({{"signal", "sine"}}));
    ASSERT_TRUE(p.panel.LoadPreset(QStringLiteral("week"))) << p.panel.Message().toStdString();
    EXPECT_EQ(p.panel.Settings(), shown);
    for (const auto& setting : settings)  // every setting given is among those shown
      EXPECT_NE(std::find(shown.begin(), shown.end(), setting), shown.end()) << setting.first;
  }
  EXPECT_EQ(p.panel.preset->findText(QStringLiteral("week")), 0);
  ASSERT_TRUE(p.panel.DeletePreset(QStringLiteral("week")));
  EXPECT_EQ(p.panel.preset->count(), 0);
  EXPECT_FALSE(p.panel.LoadPreset(QStringLiteral("week")));
}

TEST(SignalsPanel, ADamagedOrForeignPresetGetsOneLineAndChangesNothing)
{
  const std::vector<std::pair<std::string, QString>> files = {
      {"", QStringLiteral("not a preset")},
      {"[Preset]\nsignal=pink\n", QStringLiteral("not a preset")},
      {"# Quorvox signal preset 1\nsignal = pink\ndbfs\n", QStringLiteral("line 3")},
      {"# Quorvox signal preset 1\nsignal = pink\nsignal = sine\n", QStringLiteral("twice")},
      {"# Quorvox signal preset 1\nsignal = pink\nwobble = 3\n", QStringLiteral("wobble")},
      {"# Quorvox signal preset 1\nsignal = pink\ndbfs = loud\n", QStringLiteral("loud")},
      {"# Quorvox signal preset 1\nsignal = pink\nduty = 30\n", QStringLiteral("duty")},
      {"# Quorvox signal preset 1\nsignal = pink\nrender = /tmp/x.wav\n", QStringLiteral("render")},
      {"# Quorvox signal preset 1\nsignal = pink\ndbfs = -20\x01\n", QStringLiteral("line 3")},
      {"# Quorvox signal preset 1\n" + std::string(20000, '#') + "\n", QStringLiteral("longer")},
  };
  Panel p;
  ASSERT_TRUE(p.panel.ShowSettings({{"signal", "sine"}, {"freq", "440"}, {"dbfs", "-30"}}));
  const Settings before = p.panel.Settings();
  for (const auto& [text, word] : files) {
    std::ofstream(p.presets.filePath(QStringLiteral("bad.preset")).toStdString(), std::ios::binary) << text;
    EXPECT_FALSE(p.panel.LoadPreset(QStringLiteral("bad")));
    SCOPED_TRACE(p.panel.Message().toStdString());
    EXPECT_TRUE(p.panel.Message().startsWith(QStringLiteral("preset \"bad\"")));
    EXPECT_TRUE(p.panel.Message().contains(word));
    EXPECT_FALSE(p.panel.Message().contains(QLatin1Char('\n')));
    EXPECT_EQ(p.panel.Settings(), before);
  }
  // A name that is not one of a file in the folder is refused before any file is written.
  for (const QString& name : {QString(), QStringLiteral("../up"), QStringLiteral(".hidden"), QStringLiteral("a/b")}) {
    EXPECT_FALSE(p.panel.SavePreset(name)) << name.toStdString();
    EXPECT_TRUE(p.panel.Message().contains(QStringLiteral("name"))) << p.panel.Message().toStdString();
  }
  EXPECT_EQ(QDir(p.presets.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bad.preset")});
}

TEST(SignalsPanel, SavesTheSoundAsTheRenderWrites)
{
  Panel p;
  QTemporaryDir dir;
  // Windows writes WAV alone.
#ifdef _WIN32
  const QString kind = QStringLiteral(".wav");
#else
  const QString kind = QStringLiteral(".flac");
#endif
  ASSERT_TRUE(p.panel.ShowSettings({{"signal", "triangle"}, {"freq", "250"}, {"seconds", "0.25"},
                                    {"format", "s24"}, {"outputs", "6"}, {"on", "FC"}}));
  ASSERT_TRUE(p.panel.SaveSoundAs(dir.filePath("panel" + kind))) << p.panel.Message().toStdString();
  const rendertest::Run run = rendertest::RunIn(dir.path(), QStringList{"--signal", "triangle", "--freq", "250", "--seconds", "0.25", "--format",
                                     "s24", "--outputs", "6", "--on", "FC", "--render", dir.filePath("cli" + kind)});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  QFile a(dir.filePath("panel" + kind)), b(dir.filePath("cli" + kind));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_TRUE(a.readAll() == b.readAll());

  // An endless signal needs a length; nothing is written.
  ASSERT_TRUE(p.panel.ShowSettings({{"signal", "pink"}}));
  EXPECT_FALSE(p.panel.SaveSoundAs(dir.filePath(QStringLiteral("endless.wav"))));
  EXPECT_TRUE(p.panel.Message().contains(QStringLiteral("length"))) << p.panel.Message().toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("endless.wav"))));
}

TEST(SignalsPanel, ShowsTheSettingsOfTheChosenSignalAndItsSpeakers)
{
  Panel p;
  p.panel.signal->setCurrentText(QStringLiteral("square"));
  EXPECT_FALSE(p.panel.fields.at("duty")->isHidden());
  EXPECT_TRUE(p.panel.fields.at("digits")->isHidden());
  p.panel.signal->setCurrentText(QStringLiteral("dtmf"));
  EXPECT_TRUE(p.panel.fields.at("duty")->isHidden());
  EXPECT_FALSE(p.panel.fields.at("digits")->isHidden());
  EXPECT_FALSE(p.panel.seconds->isEnabled());  // its length follows from its digits

  p.panel.outputs->setCurrentIndex(5);  // 5.1
  int shown = 0;
  for (int i = 0; i < 8; ++i)
    shown += p.panel.speakers->Speaker(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, 6);
  EXPECT_EQ(p.panel.speakers->Speaker(3)->accessibleName(), QStringLiteral("Subwoofer (LFE)"));
  p.panel.speakers->Speaker(0)->click();  // FL off
  const Settings s = p.panel.Settings();
  EXPECT_NE(std::find(s.begin(), s.end(), std::pair<std::string, std::string>("on", "FR,FC,LFE,BL,BR")), s.end());
}

// Not a check: with QUORVOX_SCREENSHOTS=DIR it saves the panel playing one
// signal of each family there (docs/signals.md shows them).
TEST(SignalsPanel, Screenshots)
{
  const QByteArray dir = qgetenv("QUORVOX_SCREENSHOTS");
  if (dir.isEmpty())
    GTEST_SKIP() << "QUORVOX_SCREENSHOTS names no folder";
  const std::vector<std::pair<QString, Settings>> shots = {
      {"signals-tone.png", {{"signal", "square"}, {"freq", "1000"}, {"dbfs", "-12"}}},
      {"signals-noise.png", {{"signal", "pink"}, {"seed", "1"}, {"on", "FL"}}},
      {"signals-sweep.png", {{"signal", "exp-sweep"}, {"from", "20"}, {"to", "20000"}, {"seconds", "10"}}},
      {"signals-two-tone.png", {{"signal", "smpte"}, {"dbfs", "-6"}}},
      {"signals-burst.png", {{"signal", "burst"}, {"freq", "1000"}, {"cycles", "10"}, {"off", "30"}}},
  };
  for (const auto& [name, settings] : shots) {
    SimWaveOut stepped(SimWaveOut::Pace::Stepped);
    QTemporaryDir presets;
    SignalsPanel panel(stepped, presets.path().toStdString());
    panel.resize(900, 640);
    ASSERT_TRUE(panel.ShowSettings(settings)) << panel.Message().toStdString();
    panel.show();
    panel.start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stepped.Queued() == 4; }, 5000));
    QTest::qWait(2 * 1000 / 5 + 50);  // two frames of the picture
    ASSERT_TRUE(panel.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name));
    stepped.KeepBuffers(false);
  }
}

namespace {

// One output's samples of what the device played.
std::vector<int> Channel(const SimWaveOut& device, int channel)
{
  std::vector<int> out;
  for (std::size_t i = static_cast<std::size_t>(channel); i < device.Played().size(); i += 2)
    out.push_back(device.Played()[i]);
  return out;
}

bool AllZero(const std::vector<int>& v)
{
  return std::all_of(v.begin(), v.end(), [](int x) { return x == 0; });
}

}  // namespace

TEST(SpeakerCheckWindow, EachStepSoundsWhereAndAsItSays)
{
  Panel p;
  SpeakerCheckView* check = p.panel.OpenSpeakerCheck();  // 2 outputs, as the panel starts
  ASSERT_NE(check, nullptr);
  const auto asked = [&] { return QTest::qWaitFor([&] { return check->Asking() && !check->Playing(); }, 10000); };
  const std::size_t pulse = 22050;  // 0.5 s at 44100 Hz

  // Front left alone, three pulses; then front right alone.
  ASSERT_TRUE(asked());
  EXPECT_EQ(check->announce->text(), QStringLiteral("Front left"));
  EXPECT_EQ(check->question->text(), QStringLiteral("Did the sound come from the front left speaker?"));
  EXPECT_EQ(p.device.PlayedFrames(), 3 * pulse);
  EXPECT_FALSE(AllZero(Channel(p.device, 0)));
  EXPECT_TRUE(AllZero(Channel(p.device, 1)));
  p.device.ClearPlayed();
  check->yes->click();
  ASSERT_TRUE(asked());
  EXPECT_EQ(check->announce->text(), QStringLiteral("Front right"));
  EXPECT_TRUE(AllZero(Channel(p.device, 0)));
  EXPECT_FALSE(AllZero(Channel(p.device, 1)));
  p.device.ClearPlayed();
  check->no->click();

  // The pair: A in phase (right equals left), then B with the right turned.
  ASSERT_TRUE(asked());
  EXPECT_EQ(check->announce->text(), QStringLiteral("Front right with front left, B: front right inverted"));
  EXPECT_EQ(check->question->text(), QStringLiteral("Which sounded fuller and more centred, A or B?"));
  const std::vector<int> left = Channel(p.device, 0), right = Channel(p.device, 1);
  const std::size_t each = 88200;  // 2 s
  ASSERT_EQ(left.size(), 2 * each);
  EXPECT_FALSE(AllZero(left));
  for (std::size_t i = 0; i < each; ++i) {
    ASSERT_EQ(right[i], left[i]) << "A, frame " << i;
    ASSERT_EQ(right[each + i], -left[each + i]) << "B, frame " << i;
  }
  EXPECT_TRUE(std::equal(left.begin(), left.begin() + each, left.begin() + each));  // one noise twice
  check->b->click();

  ASSERT_TRUE(QTest::qWaitFor([&] { return check->Step() == check->Steps(); }, 5000));
  EXPECT_TRUE(check->summary->isVisible());
  EXPECT_EQ(check->summary->toPlainText(), check->Summary());
  EXPECT_TRUE(check->Summary().contains(QStringLiteral("Front right: NOT heard from its place")));
  EXPECT_TRUE(check->Summary().contains(QStringLiteral("its wiring is reversed against front left")));
  QTemporaryDir dir;
  ASSERT_TRUE(check->SaveSummary(dir.filePath(QStringLiteral("check.txt"))));
  QFile saved(dir.filePath(QStringLiteral("check.txt")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), check->Summary());
}
