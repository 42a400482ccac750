// What the program maps as it starts: the sound back-end only where an
// output is listed or opened, never for a render, --help or --version; Qt
// only for the window; ICU, for --device's names, only where a name is
// matched. And a program whose sound module is missing says so and still
// renders.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/app/test_render_support.h"

using rendertest::RunIn;

namespace {

// The sound libraries, as the dynamic loader names the files it opens.
const QRegularExpression kSoundLibraries(QStringLiteral("file=[^ ]*(quorvox-sound|rtaudio|libjack|libpulse|libasound)"));
// Qt's, and the window's module that brings them.
const QRegularExpression kQtLibraries(QStringLiteral("file=[^ ]*(libQt6[A-Za-z]*|quorvox-window)"));
// ICU's, whose tables fold --device's names (devices/folding.h).
const QRegularExpression kIcuLibraries(QStringLiteral("file=[^ ]*(libicu[a-z0-9]*)"));

// The files matching `wanted` the dynamic loader opened in one run of the program.
QStringList OpenedLibraries(const QString& dir, const QStringList& args,
                            const QRegularExpression& wanted = kSoundLibraries)
{
  QProcessEnvironment env = rendertest::Headless();
  env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
  const rendertest::Run run = RunIn(dir, args, env);
  EXPECT_NE(run.code, -1) << args.join(QLatin1Char(' ')).toStdString();
  QStringList sound;
  for (const QString& line : run.ErrLines())
    if (const QRegularExpressionMatch m = wanted.match(line); m.hasMatch())
      sound << m.captured(1);
  return sound;
}

TEST(ProgramLoading, OnlyListingOrPlayingMapsTheSoundLibraries)
{
  QTemporaryDir dir;
  const struct {
    QStringList args;
    bool maps_sound;
  } cases[] = {
      {{"--render", "tone.wav", "--seconds", "1", "--quiet"}, false},
      {{"--render", "sweep.wav", "--speed", "slow", "--markers", "--seconds", "2"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      {{"--render", "x.wav", "--f1", "abc", "--speed", "slow"}, false},  // refused
      {{"--list-devices"}, true},
      {{"--play", "--seconds", "0.1"}, true},
  };
  for (const auto& c : cases) {
    const QStringList sound = OpenedLibraries(dir.path(), c.args);
    if (c.maps_sound) {
      EXPECT_TRUE(sound.contains(QStringLiteral("quorvox-sound"))) << c.args.join(QLatin1Char(' ')).toStdString();
      EXPECT_TRUE(sound.contains(QStringLiteral("rtaudio")));
    } else {
      EXPECT_TRUE(sound.isEmpty()) << c.args.join(QLatin1Char(' ')).toStdString() << ": "
                                   << sound.join(QLatin1Char(' ')).toStdString();
    }
  }
}

TEST(ProgramLoading, OnlyTheWindowMapsQt)
{
  QTemporaryDir dir;
  const QStringList qt_free[] = {
      {"--render", "tone.wav", "--seconds", "1", "--quiet"},
      {"--render", "-", "--speed", "white", "--seconds", "0.5"},
      {"--render", "x.wav", "--f1", "abc", "--speed", "slow"},  // refused
      {"--help"},
      {"--version"},
      {"--list-devices"},
      {"--play", "--seconds", "0.1"},  // no server answers here: it says so
      {"--bogus"},
  };
  for (const QStringList& args : qt_free) {
    const QStringList qt = OpenedLibraries(dir.path(), args, kQtLibraries);
    EXPECT_TRUE(qt.isEmpty()) << args.join(QLatin1Char(' ')).toStdString() << ": "
                              << qt.join(QLatin1Char(' ')).toStdString();
  }
  // The window, even one with no display to open on, brings them.
  const QStringList window = OpenedLibraries(dir.path(), {}, kQtLibraries);
  EXPECT_TRUE(window.contains(QStringLiteral("quorvox-window")));
  EXPECT_TRUE(window.contains(QStringLiteral("libQt6Widgets")));
}

TEST(ProgramLoading, OnlyMatchingADeviceNameMapsIcu)
{
  QTemporaryDir dir;
  const QStringList icu_free[] = {
      {"--render", "tone.wav", "--seconds", "1", "--quiet"},
      {"--help"},
      {"--version"},
      {"--list-devices"},  // the sound module maps none either
  };
  for (const QStringList& args : icu_free) {
    const QStringList icu = OpenedLibraries(dir.path(), args, kIcuLibraries);
    EXPECT_TRUE(icu.isEmpty()) << args.join(QLatin1Char(' ')).toStdString() << ": "
                               << icu.join(QLatin1Char(' ')).toStdString();
  }
  // A part of a name is folded. (The window's Qt maps ICU as well, where
  // Qt is built with it, as Debian's is.)
  const QStringList matched = OpenedLibraries(dir.path(), {"--device", "No Such Output"}, kIcuLibraries);
  EXPECT_TRUE(matched.contains(QStringLiteral("libicuuc"))) << matched.join(QLatin1Char(' ')).toStdString();
}

TEST(ProgramLoading, WithoutItsSoundModuleTheProgramSaysSoAndStillRenders)
{
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("quorvox"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVOX_PROGRAM), program));
  const rendertest::Run listed = RunIn(dir.path(), {QStringLiteral("--list-devices")}, rendertest::Headless(), program);
  EXPECT_EQ(listed.code, kExitFailed);
  ASSERT_EQ(listed.ErrLines().size(), 1) << listed.err.toStdString();  // no second line on devices
  EXPECT_TRUE(listed.ErrLines()[0].startsWith(
      QStringLiteral("quorvox: no sound output: the sound module cannot be loaded: not found (looked for ")))
      << listed.err.toStdString();
  EXPECT_TRUE(listed.ErrLines()[0].contains(QStringLiteral("quorvox-sound.so")));

  const rendertest::Run rendered =
      RunIn(dir.path(), {QStringLiteral("--render"), QStringLiteral("tone.wav"), QStringLiteral("--seconds"),
                         QStringLiteral("1")}, rendertest::Headless(), program);
  EXPECT_EQ(rendered.code, kExitDone);
  EXPECT_EQ(rendered.err.toStdString(), "");
  EXPECT_EQ(rendertest::ReadWav(dir.filePath(QStringLiteral("tone.wav"))).Frames(), 44100u);
}

}  // namespace
