// File > Save sound as... for the classic panel: the file is what
// quorvox --render writes for the same settings, a cancelled save leaves
// the name as it was; and the two panels sound one at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <csignal>

#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/trackbar.h"
#include "panel/menu.h"
#include "panel/save_sound.h"
#include "panel/signals/signals_panel.h"
#include "panel/signals/speaker_check_view.h"
#include "tests/app/probe.h"
#include "tests/app/test_render_support.h"

namespace {

QByteArray Bytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ClassicCase {
  const char* name;
  std::function<void(TfQuorvox&)> set;  // as a person sets the window, in any order
  std::optional<double> seconds;
  std::uint64_t seed;
  QStringList render;  // the same settings on the command line
  const char* file;
};

}  // namespace

TEST(SaveSoundAs, TheClassicPanelsFileIsWhatTheRenderWrites)
{
  const std::vector<ClassicCase> cases = {
      {"a whole slow sweep with markers",
       [](TfQuorvox& w) {
         w.grpSweepSpeed->SetItemIndex(2);  // Slow
         w.chkOctaveMarker->click();
         w.grpSweepMode->SetItemIndex(0);    // Linear
         w.gbFrequencyRange->SetItemIndex(0);  // Wide
         w.tkbLeftLevel->SetPosition(5);       // in phase: both move
       },
       std::nullopt, 0, {"--speed", "slow", "--markers", "--mode", "linear", "--range", "wide", "--level", "5"},
       "slow.wav"},
      {"manual, unlocked, independent, with a chirp whose rate is typed after it is switched on",
       [](TfQuorvox& w) {
         w.grpChannels->SetItemIndex(2);  // Independent
         w.tkbLeftLevel->SetPosition(3);
         w.tkbRightLevel->SetPosition(9);
         w.edtF1->setText(QStringLiteral("440"));
         w.grpSweepSpeed->SetItemIndex(3);  // Manual
         w.cbLockFreq->click();
         w.tkbLeftFrequency->SetPosition(40);
         w.tkbRightFrequency->SetPosition(120);
         w.cbChirp->click();
         w.nsChirp->SetValue(2.5L);
       },
       3.5, 0,
       {"--channels", "independent", "--left-level", "3", "--right-level", "9", "--f1", "440", "--speed", "manual",
        "--unlock", "--manual-left", "40", "--manual-right", "120", "--chirp", "2.5", "--seconds", "3.5"},
       "manual.wav"},
      {"white noise in antiphase, its right channel off, as FLAC (WAV on Windows)",
       [](TfQuorvox& w) {
         w.grpSweepSpeed->SetItemIndex(4);  // White noise
         w.grpChannels->SetItemIndex(1);    // 180° phase
         w.tbLowPower->SetPosition(10);
         w.chkRight->click();
       },
       1.5, 7, {"--speed", "white", "--seed", "7", "--channels", "reverse", "--db-steps", "10", "--right-off",
                "--seconds", "1.5"},
#ifdef _WIN32
       "noise.wav"},  // Windows writes WAV alone
#else
       "noise.flac"},
#endif
  };
  QTemporaryDir dir;
  for (const ClassicCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture w;
    TfQuorvox& f = w.Open();
    c.set(f);
    const QString saved = dir.filePath(QString::fromLatin1(c.file));
    ASSERT_EQ(SaveClassicSound(f, saved, c.seconds, c.seed), QString());
    const QString rendered = dir.filePath(QStringLiteral("cli.wav"));
    const rendertest::Run run = rendertest::RunIn(dir.path(), QStringList(c.render) << "--render" << rendered);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    if (saved.endsWith(QStringLiteral(".wav"))) {
      EXPECT_TRUE(Bytes(saved) == Bytes(rendered));
    } else {
      const rendertest::Wav flac = rendertest::ReadWav(saved), wav = rendertest::ReadWav(rendered);
      ASSERT_TRUE(flac.read && wav.read);
      EXPECT_EQ(flac.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
      EXPECT_EQ(flac.info.samplerate, 44100);
      EXPECT_EQ(flac.info.channels, 2);
      EXPECT_TRUE(flac.samples == wav.samples) << flac.Frames() << " frames against " << wav.Frames();
    }
  }
}

TEST(SaveSoundAs, WhatCannotBeSavedIsOneLineAndWritesNothing)
{
  const std::vector<std::tuple<std::function<void(TfQuorvox&)>, const char*, QString>> cases = {
      {[](TfQuorvox& w) { w.edtF1->setText(QStringLiteral("0")); }, "zero.wav", QStringLiteral("F1")},
      {[](TfQuorvox&) {}, "sound.mp3", QStringLiteral(".wav or .flac")},
      // Levels set apart while independent, then moved together again: the
      // command line cannot say it.
      {[](TfQuorvox& w) {
         w.grpChannels->SetItemIndex(2);
         w.tkbRightLevel->SetPosition(20);
         w.grpChannels->SetItemIndex(0);
       },
       "levels.wav", QStringLiteral("levels differ")},
      // Likewise the manual positions, set apart unlocked, then locked.
      {[](TfQuorvox& w) {
         w.grpSweepSpeed->SetItemIndex(3);
         w.cbLockFreq->click();
         w.tkbLeftFrequency->SetPosition(40);
         w.cbLockFreq->click();
       },
       "manual.wav", QStringLiteral("manual positions differ")},
  };
  QTemporaryDir dir;
  for (const auto& [set, file, word] : cases) {
    WindowFixture w;
    TfQuorvox& f = w.Open();
    set(f);
    const QString why = SaveClassicSound(f, dir.filePath(QString::fromLatin1(file)), 1.0, 0);
    SCOPED_TRACE(why.toStdString());
    EXPECT_TRUE(why.contains(word));
    EXPECT_FALSE(why.contains(QLatin1Char('\n')));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

#ifndef _WIN32
TEST(SaveSoundAs, AFileSizeLimitIsAFailedWriteNotTheWindowsEnd)
{
  std::signal(SIGXFSZ, SIG_DFL);  // as the window starts: only a render ignores it
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  WindowFixture w;
  TfQuorvox& f = w.Open();
  QTemporaryDir dir;
  const QString why = SaveClassicSound(f, dir.filePath(QStringLiteral("big.wav")), 10.0, 0);
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_TRUE(why.contains(QStringLiteral("big.wav"))) << why.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("big.wav"))));
}
#endif

TEST(SaveSoundAs, CancelLeavesTheNameAsItWasAndTheWindowRuns)
{
  // Each far from done when cancelled: the longest white noise a file
  // holds, and an hour of the Signals panel's pink noise.
#ifdef _WIN32
  const char* const signals_file = "old.wav";  // a signal's FLAC is refused there
#else
  const char* const signals_file = "old.flac";
#endif
  for (const auto& [file, classic] :
       {std::pair{"old.wav", true}, std::pair{"old.flac", true}, std::pair{signals_file, false}}) {
    SCOPED_TRACE(std::string(file) + (classic ? ", the classic panel's" : ", the Signals panel's"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(file));
    {
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("the old file");
    }
    WindowFixture w;
    TfQuorvox& f = w.Open();
    f.grpSweepSpeed->SetItemIndex(4);
    QTemporaryDir presets;
    SignalsPanel panel(w.device, presets.path().toStdString());
    ASSERT_TRUE(panel.ShowSettings({{"signal", "pink"}, {"seconds", "3600"}}));
    QWidget& over = classic ? static_cast<QWidget&>(f) : panel;
    // The window's loop goes on while the render runs: Cancel is pressed
    // once it has turned a few times with the bar moving, which a loaded
    // machine's render may reach within fewer turns than a quiet one's.
    int ticks = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
      ++ticks;
      auto* progress = over.findChild<QProgressDialog*>();
      if (ticks > 5 && progress && progress->isVisible() && progress->value() > 0)
        progress->findChild<QPushButton*>()->click();  // its Cancel
    });
    cancel.start(20);
    if (classic) {
      EXPECT_EQ(SaveClassicSound(f, path, kMaxRenderSeconds, 1), QString());
    } else {
      EXPECT_FALSE(panel.SaveSoundAs(path));
      EXPECT_EQ(panel.Message(), QStringLiteral("Not saved: cancelled"));
    }
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(Bytes(path), QByteArray("the old file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QString::fromLatin1(file)});
  }
}

namespace {

bool ClassicPlays(TfQuorvox& f, const SimWaveOut& device)
{
  return f.btnStart->text() == QStringLiteral("&STOP") && device.IsOpen();
}

}  // namespace

TEST(OneSoundAtATime, StartingEitherPanelStopsTheOther)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = w.Open();
  SimWaveOut signals_device(SimWaveOut::Pace::Stepped);
  QTemporaryDir presets;
  AddMenuBar(f, signals_device, presets.path().toStdString());
  SignalsPanel* panel = OpenSignalsPanel(f);
  ASSERT_NE(panel, nullptr);
  const auto classic_plays = [&] { return QTest::qWaitFor([&] { return ClassicPlays(f, w.device); }, 5000); };
  const auto drain_signals = [&] {
    return QTest::qWaitFor([&] {
      signals_device.PlayNext();
      return !panel->Playing() && !signals_device.IsOpen() && panel->start->text() == QStringLiteral("Sta&rt");
    }, 10000);
  };

  // The Signals panel's Start stops the classic sound before its own begins.
  f.btnStart->click();
  ASSERT_TRUE(classic_plays());
  panel->start->click();
  EXPECT_FALSE(w.device.IsOpen());
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(panel->Playing());

  // The classic Start fades the Signals panel's sound out and plays.
  f.btnStart->click();
  ASSERT_TRUE(drain_signals());
  ASSERT_TRUE(classic_plays());

  // A refused signal leaves the classic sound playing.
  panel->level->setValue(6);
  panel->signal->setCurrentText(QStringLiteral("square"));
  panel->start->click();
  EXPECT_FALSE(panel->Message().isEmpty());
  EXPECT_TRUE(ClassicPlays(f, w.device));

  // The speaker check's first step stops the classic sound; the classic
  // Start between its pulses ends the check.
  panel->level->setValue(-20);
  SpeakerCheckView* check = panel->OpenSpeakerCheck();
  EXPECT_FALSE(w.device.IsOpen());
  ASSERT_TRUE(check->Playing());
  f.btnStart->click();
  ASSERT_TRUE(drain_signals());
  EXPECT_FALSE(check->isVisible());
  ASSERT_TRUE(classic_plays());
  QTest::qWait(1000);  // past the gap to the next pulse
  EXPECT_FALSE(signals_device.IsOpen());
  EXPECT_EQ(signals_device.counts().violations, 0);
}
