// The device options on the test sound servers: the listing shows each
// system's outputs with its name, the desktop's default marked, and the
// window opens on a listed device, named by index, by part of its name or
// with its system before it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

// The window opened on the device and stays up, rather than refusing it.
bool WindowStaysUp(const QString& device)
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QUORVOX_PROGRAM), {QStringLiteral("--device"), device});
  const bool ended = p.waitForFinished(1500);
  if (!ended) {
    p.kill();
    p.waitForFinished();
  }
  return !ended;
}

TEST(PulseRenderDevices, ListedDeviceOpensTheWindow)
{
  ASSERT_TRUE(wavetest::TestServer());
  QTemporaryDir dir;
  const rendertest::Run list =
      rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(list.code, kExitDone);
  EXPECT_TRUE(list.err.isEmpty()) << list.err.toStdString();
  // "index<TAB>system<TAB>name<TAB>what it plays", the default one marked:
  // the server's, its null sink at 44100 Hz in stereo.
  const QStringList lines = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.filter(QStringLiteral("(default)")).size(), 1) << list.out.toStdString();
  const QStringList fields = lines.filter(QStringLiteral("(default)")).value(0).split(QLatin1Char('\t'));
  ASSERT_EQ(fields.size(), 5) << list.out.toStdString();
  EXPECT_EQ(fields[3], QStringLiteral("44100 Hz, 2 channels"));
  bool numeric = false;
  fields[0].toUInt(&numeric);
  EXPECT_TRUE(numeric);
  EXPECT_EQ(fields[1], QStringLiteral("pulse"));

  EXPECT_TRUE(WindowStaysUp(fields[0]));
  EXPECT_TRUE(WindowStaysUp(fields[2].mid(1, 4).toUpper()));  // part of the name, any case
  EXPECT_TRUE(WindowStaysUp(QStringLiteral("pulse:") + fields[2]));
}

// With JACK alone, its "system" is the default, and the prefix picks it.
TEST(JackRenderDevices, ListsJackAndOpensTheWindowOnItsSystem)
{
  QString server;
  ASSERT_TRUE(wavetest::HarnessServer(wavetest::System::kJack, server));
  const wavetest::OnlySystem only(wavetest::System::kJack, server);
  QTemporaryDir dir;
  const rendertest::Run list =
      rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(list.code, kExitDone);
  EXPECT_TRUE(list.err.isEmpty()) << list.err.toStdString();
  EXPECT_TRUE(list.out.startsWith("0\tjack\tsystem\t44100 Hz, 2 channels\t(default)\n")) << list.out.toStdString();
  EXPECT_TRUE(WindowStaysUp(QStringLiteral("jack:system")));
}

// Bare ALSA: its default device, named with its system, and what its card
// plays: a card without 44.1 kHz has the window's sound converted.
TEST(AlsaRenderDevices, ListsAlsaDefaultAndOpensTheWindowOnIt)
{
  const struct {
    int rate;
    const char* listed;
  } cases[] = {
      {44100, "0\talsa\tdefault\t44100 Hz, 2 channels\t(default)\n"},
      {48000, "0\talsa\tdefault\t48000 Hz, 2 channels, 44100 Hz converted by libsoxr\t(default)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    wavetest::AlsaCard card(c.rate);
    ASSERT_TRUE(card.Ready());
    const wavetest::OnlySystem only(wavetest::System::kAlsa, card.Dir());
    QTemporaryDir dir;
    const rendertest::Run list =
        rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(list.code, kExitDone);
    EXPECT_TRUE(list.err.isEmpty()) << list.err.toStdString();
    EXPECT_EQ(list.out.toStdString(), c.listed);
    EXPECT_TRUE(WindowStaysUp(QStringLiteral("alsa:default")));
  }
}

// No system answers: one line, exit 1, and none of the libraries' notes.
TEST(RenderDevices, NothingToListFailsInOneLine)
{
  const wavetest::NoSoundSystem none;
  ASSERT_TRUE(none.Ready());
  QTemporaryDir dir;
  const rendertest::Run list =
      rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(list.code, kExitFailed);
  EXPECT_TRUE(list.out.isEmpty());
  EXPECT_EQ(list.err, QByteArray("quorvox: no output devices found: no sound server answers and ALSA has no output\n"));
}

// A server frozen while it is asked (SIGSTOP) answers never: the listing
// gives it up after its bound and says what the others have.
TEST(PulseRenderDevices, FrozenServerDoesNotHangTheListing)
{
  wavetest::OwnServer server(wavetest::System::kPulse);
  ASSERT_TRUE(server.Start());
  server.Freeze();
  QTemporaryDir dir;
  QElapsedTimer t;
  t.start();
  const rendertest::Run list =
      rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, QProcessEnvironment::systemEnvironment());
  const qint64 ms = t.elapsed();
  server.Thaw();
  EXPECT_EQ(list.code, kExitFailed) << list.out.toStdString() << list.err.toStdString();
  EXPECT_LT(ms, 6000);
  EXPECT_EQ(list.err, QByteArray("quorvox: no output devices found: pulse did not answer within 3 s\n"));
}

// The window on a machine with no sound system, started as root with no
// runtime directory: nothing on the terminal a user could not act on.
TEST(RenderDevices, WindowPrintsNoLibraryNotes)
{
  const wavetest::NoSoundSystem none;
  ASSERT_TRUE(none.Ready());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QUORVOX_PROGRAM), {});
  ASSERT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  p.kill();
  p.waitForFinished();
  EXPECT_TRUE(p.readAllStandardError().isEmpty());
}

}  // namespace
