// The device options on the test sound server: the listing shows its output,
// and the window opens on a listed device, named by index or by part of its
// name. Pulse*: it uses the one test server.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/app/test_render_support.h"
#include "tests/app/test_waveout_pulse.h"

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
  // "index<TAB>name", the default one marked.
  const QStringList lines = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QStringList fields = lines.filter(QStringLiteral("(default)")).value(0).split(QLatin1Char('\t'));
  ASSERT_EQ(fields.size(), 3) << list.out.toStdString();
  bool numeric = false;
  fields[0].toUInt(&numeric);
  EXPECT_TRUE(numeric);

  EXPECT_TRUE(WindowStaysUp(fields[0]));
  EXPECT_TRUE(WindowStaysUp(fields[1].mid(1, 4).toUpper()));  // part of the name, any case
}

}  // namespace
