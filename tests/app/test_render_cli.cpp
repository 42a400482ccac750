// The program's command line, run as the program on a machine without a
// display or a sound device: bad input is refused in one line with exit
// code 2, a failed write is told with the path and the reason, and in no
// case is a file left behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/app/test_render_support.h"

using rendertest::Entries;
using rendertest::RunIn;

namespace {

// Starts the built program as a separate process, each time in a temporary directory, and judges
// it by exit code, standard output, standard error and what the directory holds afterwards. The
// refusal and failed-write tests walk tables of arguments and expected messages, while the others
// make a few runs each. Because the directory's entries are part of the verdict, a test must know
// exactly what it put there before the run. This helper turns literals into the argument lists
// those tables and runs use.
QStringList Args(std::initializer_list<const char*> args)
{
  QStringList list;
  for (const char* a : args)
    list << QString::fromUtf8(a);
  return list;
}

TEST(RenderProgram, BadInputIsRefusedInOneLineWithNoFile)
{
  struct Case {
    QStringList args;
    // Matched as a substring, so the rest of the sentence may be reworded without touching the
    // table.
    const char* says;  // part of the one line
  };
  // Some values sit just past a limit. A slow sweep lasts 180 chunks of a quarter second, 45 s, so
  // 46 is refused. 24348 s would need 24348 x 176400 = 4294987200 bytes of samples, more than a
  // 32-bit size field can hold, while 24347 s would still fit. A word that starts with one dash is
  // taken as a value, so -1 reaches the range check, but --f1 followed by --seconds counts as a
  // missing value.
  const Case cases[] = {
      {Args({"--render", "out.wav", "--bogus"}), "unknown option --bogus"},
      {Args({"out.wav"}), "unexpected argument \"out.wav\""},
      {Args({"--render", "out.wav", "--speed", "medium", "--seconds", "1"}),
       "--speed takes fast-smooth, fast-stepped, slow, manual, white, pink or no-sweep, not \"medium\""},
      {Args({"--render", "out.wav", "--range=mid", "--seconds", "1"}), "--range takes wide, hf, speech or lf"},
      {Args({"--render", "out.wav", "--mode", "exp", "--seconds", "1"}), "--mode takes linear or log"},
      {Args({"--render", "out.wav", "--channels", "mono", "--seconds", "1"}),
       "--channels takes in-phase, reverse or independent"},
      {Args({"--render", "out.wav", "--level", "27", "--seconds", "1"}), "--level takes a whole number of steps from 0 to 26"},
      {Args({"--render", "out.wav", "--left-level", "-1", "--seconds", "1"}), "--left-level takes"},
      {Args({"--render", "out.wav", "--db-steps", "0", "--seconds", "1"}), "--db-steps takes a whole number of steps per 20 dB from 1 to 30"},
      {Args({"--render", "out.wav", "--speed", "manual", "--manual-right", "181", "--seconds", "1"}),
       "--manual-right takes a whole trackbar position from 1 to 180"},
      {Args({"--render", "out.wav", "--chirp", "fast", "--seconds", "1"}), "--chirp takes a rate in hertz per second"},
      {Args({"--render", "out.wav", "--seed", "-1", "--seconds", "1"}), "--seed takes a whole number"},
      {Args({"--render", "out.wav", "--seconds", "0"}), "--seconds takes a length in seconds"},
      {Args({"--render", "out.wav", "--seconds", "24348"}), "--seconds takes a length in seconds"},
      {Args({"--render", "out.wav", "--seconds", "nan"}), "--seconds takes"},
      {Args({"--render", "out.wav", "--speed", "slow", "--seconds", "46"}), "longer than a slow sweep"},
      {Args({"--render", "out.wav"}), "--seconds S is needed"},
      {Args({"--render", "out.wav", "--speed", "white"}), "--seconds S is needed: --speed white plays until stopped"},
      {Args({"--render", "out.wav", "--seconds"}), "--seconds needs a value"},
      {Args({"--render", "out.wav", "--f1", "--seconds", "1"}), "--f1 needs a value"},
      {Args({"--render"}), "--render needs a value"},
      {Args({"--render", "out.wav", "--markers", "--markers", "--speed", "slow"}), "--markers is given twice"},
      {Args({"--render", "out.wav", "--quiet=yes", "--seconds", "1"}), "--quiet takes no value"},
      {Args({"--render", "out.wav", "--left-level", "3", "--right-level", "4", "--seconds", "1"}),
       "--channels in-phase moves them together"},
      {Args({"--render", "out.wav", "--channels", "reverse", "--left-level", "3", "--right-level", "4", "--seconds", "1"}),
       "--channels reverse moves them together"},
      {Args({"--render", "out.wav", "--level", "3", "--left-level", "4", "--seconds", "1"}),
       "--level 3 and --left-level 4 disagree"},
      {Args({"--render", "out.wav", "--speed", "manual", "--manual-left", "10", "--manual-right", "20", "--seconds", "1"}),
       "add --unlock"},
      {Args({"--render", "out.wav", "--markers", "--seconds", "1"}), "--markers applies only to --speed slow"},
      {Args({"--render", "out.wav", "--unlock", "--seconds", "1"}), "--unlock applies only to --speed manual"},
      {Args({"--render", "out.wav", "--speed", "slow", "--manual-left", "5"}), "--manual-left applies only to --speed manual"},
      {Args({"--speed", "slow"}), "--speed is a setting of a render or a play: it needs --render FILE.wav or --play"},
      {Args({"--render", "out.wav", "--device", "0", "--seconds", "1"}), "--device chooses the window's sound device"},
      {Args({"--list-devices", "--quiet"}), "--list-devices takes no other options but --verbose"},
      // A play takes a render's settings and their refusals, and no file.
      {Args({"--play", "--render", "out.wav", "--seconds", "1"}),
       "--render writes a file and --play plays on a device: give one of them"},
      {Args({"--play", "--speed", "slow", "--seconds", "46"}), "longer than a slow sweep"},
      {Args({"--play", "--level", "27"}), "--level takes a whole number of steps from 0 to 26"},
      {Args({"--play", "--markers"}), "--markers applies only to --speed slow"},
      {Args({"--play", "--device"}), "--device needs a value"},
      {Args({"--play", "--speed", "slow", "--f1", "0"}), "F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz"},
      {Args({"--render", "out.wav", "--verbose", "--seconds", "1"}), "--verbose shows the sound libraries' notes"},
      {Args({"--device", "no such device anywhere"}), "--device no such device anywhere names no output device"},
      {Args({"--device", "oss:default"}), "--device oss:default: no sound system is called \"oss\""},
      // Refused by the window itself, in its own words.
      {Args({"--render", "out.wav", "--f1", "0", "--seconds", "1"}),
       "F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started."},
      {Args({"--render", "out.wav", "--speed", "slow", "--f2", "-5"}),
       "F2 is -5 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    // A new directory for each case, so that any entry found afterwards was made by this run.
    QTemporaryDir dir;
    const rendertest::Run run = RunIn(dir.path(), c.args);
    EXPECT_EQ(run.code, kExitBadInput);
    const QStringList lines = run.ErrLines();
    // Must stop the case here: the checks below read lines[0], which does not exist when nothing
    // was printed.
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quorvox: ")));
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.says))) << lines[0].toStdString();
    // Refusals belong on standard error, so a script that reads standard output gets nothing it
    // could take for a result.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(QLatin1Char(' ')).toStdString();
  }
}

TEST(RenderProgram, FailedWriteNamesThePathAndTheReasonAndLeavesNoFile)
{
  QTemporaryDir dir;
  // This directory serves twice: as a target that cannot be written because it is a directory, and
  // as the single entry that must remain after each case.
  QDir(dir.path()).mkdir(QStringLiteral("taken"));
  struct Case {
    QStringList args;
    // Set where the program has to be started by another one, here the shell that lowers the limit
    // first.
    QString program;  // empty: the program itself
    const char* says;
  };
  // A file size limit makes the writes fail part of the way through.
  const QString limited = QStringLiteral("/bin/sh");
  // With sh -c the first word after the script becomes $0 and the rest $@, so the program's path
  // has to come last here and its options are appended behind it. The exec puts the program in the
  // shell's place, so the exit code seen is its own. 64 blocks of 512 bytes are 32 KiB, far below
  // the 1764044 bytes that 10 s need.
  const QStringList limit = {QStringLiteral("-c"), QStringLiteral("ulimit -f 64; exec \"$0\" \"$@\""),
                             QStringLiteral(QUORVOX_PROGRAM)};
  // Going over the size limit raises SIGXFSZ, which ends a process by default. The last case
  // therefore also requires the program to survive that signal and learn of the error from the
  // write.
  const Case cases[] = {
      {Args({"--render", "missing/out.wav", "--speed", "slow"}), {}, "cannot write missing/out.wav: No such file or directory"},
      {Args({"--render", "taken", "--speed", "slow"}), {}, "cannot write taken: Is a directory"},
#ifndef _WIN32  // no file size limit there
      {limit + Args({"--render", "big.wav", "--speed", "no-sweep", "--seconds", "10"}), limited,
       "cannot write big.wav: File too large"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // The cases share one directory, so a file left by one of them would make the next fail as
    // well.
    const rendertest::Run run =
        c.program.isEmpty() ? RunIn(dir.path(), c.args) : RunIn(dir.path(), c.args, rendertest::Headless(), c.program);
    EXPECT_EQ(run.code, kExitFailed);
    // Compared in full with the line end, so a second line or a different reason does not pass.
    EXPECT_EQ(run.err.toStdString(), std::string("quorvox: ") + c.says + "\n");
    // A partly written big.wav would appear here beside the directory made above.
    EXPECT_EQ(Entries(dir.path()).join(QLatin1Char(' ')).toStdString(), "taken");
  }
}

TEST(RenderProgram, RendersWithoutDisplayOrSoundAndKeepsTheOldFileOnFailure)
{
  QTemporaryDir dir;
  const rendertest::Run done = RunIn(dir.path(), Args({"--render", "sweep.wav", "--speed", "slow", "--markers"}));
  EXPECT_EQ(done.code, kExitDone);
  EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();  // Qt's notes included
  EXPECT_TRUE(done.out.isEmpty());
  // 180 chunks of 11025 frames are 1984500, the full 45 s, which shows that the run without a
  // display was not cut short.
  EXPECT_EQ(rendertest::ReadWav(dir.filePath(QStringLiteral("sweep.wav"))).Frames(), 180u * 11025);

  // A failed render over it leaves the finished file as it was.
  QFile before(dir.filePath(QStringLiteral("sweep.wav")));
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray old = before.readAll();
  // Closed before the next run, since on Windows a file held open here could not be replaced and
  // the check would pass for the wrong reason.
  before.close();
  // F1 below 0 Hz is refused for a logarithmic sweep, so this run fails with a finished file
  // already standing under its target name.
  const rendertest::Run refused = RunIn(dir.path(), Args({"--render", "sweep.wav", "--speed", "slow", "--f1", "-3"}));
  EXPECT_EQ(refused.code, kExitBadInput);
  // Opened anew by name, so that a file put in the old one's place would be the one read.
  QFile after(dir.filePath(QStringLiteral("sweep.wav")));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_TRUE(after.readAll() == old);
  // Nothing may be left beside the old file, neither by the run that finished nor by the one that
  // was refused.
  EXPECT_EQ(Entries(dir.path()).join(QLatin1Char(' ')).toStdString(), "sweep.wav");
}

TEST(RenderProgram, HelpNamesEveryOption)
{
  QTemporaryDir dir;
  const rendertest::Run run = RunIn(dir.path(), Args({"--help"}));
  EXPECT_EQ(run.code, kExitDone);
  // The names are searched with both dashes, which keeps --level from being found inside
  // --left-level and --device inside --list-devices.
  for (const char* option :
       {"--render", "--range", "--f1", "--f2", "--mode", "--speed", "--markers", "--left-level", "--right-level",
        "--level", "--db-steps", "--left-off", "--right-off", "--channels", "--manual-left", "--manual-right",
        "--unlock", "--chirp", "--seconds", "--seed", "--quiet", "--list-devices", "--device", "--version"})
    EXPECT_TRUE(run.out.contains(option)) << option;
}

// An 80-column console breaks a longer line mid-word, and one of 80 columns
// leaves an empty line after it.
TEST(RenderProgram, HelpFitsAnEightyColumnConsole)
{
  QTemporaryDir dir;
  const rendertest::Run run = RunIn(dir.path(), Args({"--help"}));
  ASSERT_EQ(run.code, kExitDone);
  const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
  // An empty or very short help text would satisfy the width check, so a minimum number of lines
  // is asked for first.
  ASSERT_GT(lines.size(), 20);
  for (qsizetype i = 0; i < lines.size(); ++i)
    EXPECT_LE(lines[i].size(), 79) << "line " << i + 1 << ": " << lines[i].toStdString();
}

TEST(RenderProgram, VersionIsTheProjects)
{
  QTemporaryDir dir;
  const rendertest::Run run = RunIn(dir.path(), Args({"--version"}));
  EXPECT_EQ(run.code, kExitDone);
  // The version comes from the build's own definition, so raising it there needs no change in this
  // test.
  EXPECT_EQ(run.out.toStdString(), std::string("quorvox ") + QUORVOX_VERSION + "\n");
  EXPECT_EQ(run.err.toStdString(), "");
  // An option without a value must refuse one given after an equals sign instead of ignoring it.
  EXPECT_EQ(RunIn(dir.path(), Args({"--version=2"})).code, kExitBadInput);
}

}  // namespace
