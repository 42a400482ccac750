// The program among broken surroundings, run as the program: a display that
// does not answer or a platform plug-in Qt lacks, a module that is damaged,
// foreign or missing, standard output full or closed, device names in other
// scripts and cases, a sound server's notes with no home to read, and F1
// values the window plays otherwise than they look. Each case must end in its own exit status
// with one line that says what is wrong (or, for a render that goes on, the
// one warning), and never crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>

#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using rendertest::Entries;

// A private X server with one screen, for a display whose screen it lacks.
class OneScreenX {
public:
  OneScreenX()
  {
    for (int n = 150 + ::getpid() % 100; n < 400 && number_ < 0; ++n)
      if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
          !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        number_ = n;
    if (number_ < 0)
      return;
    x_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number_), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("64x64x24"), QStringLiteral("-nolisten"),
                                      QStringLiteral("tcp")});
    for (int i = 0; i < 200 && x_.state() != QProcess::NotRunning; ++i) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number_)))
        return;
      QThread::msleep(25);
    }
    number_ = -1;
  }
  ~OneScreenX()
  {
    if (x_.state() != QProcess::NotRunning) {
      x_.terminate();
      if (!x_.waitForFinished(3000)) {
        x_.kill();
        x_.waitForFinished();
      }
    }
  }
  bool Ready() const { return number_ >= 0; }
  QString Display(int screen) const { return QStringLiteral(":%1.%2").arg(number_).arg(screen); }

private:
  int number_ = -1;
  QProcess x_;
};

QStringList Args(std::initializer_list<const char*> args)
{
  QStringList list;
  for (const char* a : args)
    list << QString::fromUtf8(a);
  return list;
}

// The sound module the program finds: its build's, none, or a broken one;
// or the window's module damaged beside its build's sound module.
enum class Module { built, missing, truncated, text, fifo, foreign, damaged, damaged_window };

// A module at full length whose code is all ud2: any of it run, at the
// first constructor, would kill the program with SIGILL.
QByteArray CodeDamaged(const QString& path)
{
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  QByteArray lib = f.readAll();
  Elf64_Ehdr header;
  std::memcpy(&header, lib.constData(), sizeof(header));
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, lib.constData() + header.e_phoff + i * sizeof(ph), sizeof(ph));
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
      for (qsizetype at = static_cast<qsizetype>(ph.p_offset); at + 1 < static_cast<qsizetype>(ph.p_offset + ph.p_filesz);
           at += 2) {
        lib[at] = '\x0f';
        lib[at + 1] = '\x0b';
      }
  }
  return lib;
}

// The program to run: the built one, or a copy in `dir` with the module
// asked for beside it, where a program outside the installed layout looks,
// and its build's window.
QString ProgramWith(Module module, const QString& dir)
{
  if (module == Module::built)
    return QStringLiteral(QUORVOX_PROGRAM);
  const QString program = dir + QStringLiteral("/quorvox");
  QFile::copy(QStringLiteral(QUORVOX_PROGRAM), program);
  const QString window = dir + QStringLiteral("/quorvox-window.so");
  const QString sound = dir + QStringLiteral("/quorvox-sound.so");
  if (module == Module::damaged_window) {
    QFile damaged(window);
    damaged.open(QIODevice::WriteOnly);
    damaged.write(CodeDamaged(QStringLiteral(QUORVOX_WINDOW_MODULE)));
  } else {
    QFile::copy(QStringLiteral(QUORVOX_WINDOW_MODULE), window);
  }
  if (module == Module::damaged_window) {
    QFile::copy(QStringLiteral(QUORVOX_SOUND_MODULE), sound);
  } else if (module == Module::damaged) {
    QFile damaged(sound);
    damaged.open(QIODevice::WriteOnly);
    damaged.write(CodeDamaged(QStringLiteral(QUORVOX_SOUND_MODULE)));
  } else if (module == Module::fifo) {
    ::mkfifo(QFile::encodeName(sound).constData(), 0600);  // opened, it would wait for a writer
  } else if (module == Module::foreign) {
    QFile::copy(QStringLiteral(QUORVOX_TEST_CARD), sound);  // a library, but not ours
  } else if (module != Module::missing) {
    QFile real(QStringLiteral(QUORVOX_SOUND_MODULE));
    real.open(QIODevice::ReadOnly);
    QFile copy(dir + QStringLiteral("/quorvox-sound.so"));
    copy.open(QIODevice::WriteOnly);
    // A copy broken off: the loader would map pages past its end.
    copy.write(module == Module::truncated ? real.readAll().left(5000) : QByteArray("not a library\n"));
  }
  return program;
}

// How the program's standard output is left.
enum class Stdout { pipe, full, closed };

struct Outcome {
  bool crashed = false;
  int code = -1;
  QByteArray out, err;
  QStringList ErrLines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

Outcome Launch(const QString& program, const QString& dir, const QStringList& args, const QProcessEnvironment& env,
               Stdout out)
{
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  if (out == Stdout::full)
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
  p.setChildProcessModifier([out] {
    if (out == Stdout::closed)
      ::close(STDOUT_FILENO);
  });
  p.start(program, args);
  Outcome o;
  if (!p.waitForStarted()) {
    ADD_FAILURE() << "did not start";
    return o;
  }
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "did not finish: a window opened, or something hung";
    return o;
  }
  o.crashed = p.exitStatus() == QProcess::CrashExit;
  o.code = o.crashed ? -1 : p.exitCode();
  o.out = p.readAllStandardOutput();
  o.err = p.readAllStandardError();
  return o;
}

// The first left-channel sample that is not 0, or 0.
int FirstSound(const QString& path)
{
  const rendertest::Wav wav = rendertest::ReadWav(path);
  for (std::size_t i = 0; i < wav.Frames(); ++i)
    if (wav.samples[2 * i] != 0)
      return wav.samples[2 * i];
  return 0;
}

TEST(Surroundings, EachBrokenSurroundingGetsOneLineAndItsStatus)
{
  OneScreenX x;
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start (package xvfb)";
  // A PulseAudio server of the test's own with an output named in two
  // scripts, and a home directory that is a file: no cookie can be read.
  wavetest::OwnServer pulse(wavetest::System::kPulse);
  ASSERT_TRUE(pulse.Start());
  ASSERT_EQ(QProcess::execute(QStringLiteral("pactl"),
                              {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                               QStringLiteral("sink_name=phones"),
                               QStringLiteral("sink_properties=device.description=Écouteurs_Kopfhörer")}),
            0);
  QTemporaryDir home_dir;
  const QString home_file = home_dir.filePath(QStringLiteral("home"));
  QFile(home_file).open(QIODevice::WriteOnly);

  const QProcessEnvironment headless = rendertest::Headless();
  const auto with = [&](std::initializer_list<std::pair<const char*, QString>> vars) {
    QProcessEnvironment env = headless;
    for (const auto& [name, value] : vars)
      env.insert(QLatin1String(name), value);
    return env;
  };
  QProcessEnvironment on_pulse = with({{"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")}, {"HOME", home_file}});
  on_pulse.remove(QStringLiteral("XDG_CONFIG_HOME"));
  on_pulse.remove(QStringLiteral("PULSE_COOKIE"));
  const QString runtime = home_dir.path();
  QProcessEnvironment no_runtime_dir = with({{"WAYLAND_DISPLAY", QStringLiteral("wayland-9")}});
  no_runtime_dir.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  // No sound server answers: which one the play says to start is the one
  // on the PATH (stand-ins here: the play only looks for them).
  QTemporaryDir bins;
  const auto path_with = [&](const char* program) {
    const QString dir = bins.filePath(QLatin1String(program));
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + QLatin1String(program));
    f.open(QIODevice::WriteOnly);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return with({{"PATH", dir},
                 {"PULSE_SERVER", QStringLiteral("unix:") + bins.filePath(QStringLiteral("nobody"))},
                 {"XDG_RUNTIME_DIR", bins.path()},
                 {"JACK_DEFAULT_SERVER", QStringLiteral("quorvox-nobody")},
                 {"JACK_NO_START_SERVER", QStringLiteral("1")},
                 {"ALSA_CONFIG_PATH", bins.filePath(QStringLiteral("empty"))}});
  };
  QFile(bins.filePath(QStringLiteral("empty"))).open(QIODevice::WriteOnly);
  const QStringList tone = Args({"--play", "--speed", "no-sweep", "--seconds", "1"});

  constexpr Module built = Module::built, missing = Module::missing, truncated = Module::truncated,
                   text = Module::text, fifo = Module::fifo, foreign = Module::foreign, damaged = Module::damaged,
                   damaged_window = Module::damaged_window;

  struct Case {
    const char* name;
    QStringList args;
    QProcessEnvironment env;
    Module module;
    Stdout out;
    int code;
    const char* line;  // the one line on stderr: exact, a "*" standing for any text
    std::function<void(const Outcome&, const QString& dir)> also;
  };
  const auto nothing = [](const Outcome&, const QString&) {};
  const auto no_file = [](const Outcome&, const QString& dir) {
    EXPECT_EQ(Entries(dir).join(QLatin1Char(' ')).toStdString(), "");
  };
  const auto first_sound = [](int sign) {
    return [sign](const Outcome&, const QString& dir) {
      const int s = FirstSound(dir + QStringLiteral("/t.wav"));
      EXPECT_TRUE(sign == 0 ? s == 0 : s * sign > 0) << "first sample " << s;
    };
  };
  const Case cases[] = {
      // A display that does not answer.
      {"a stale SSH display", {}, with({{"DISPLAY", QStringLiteral("localhost:10.0")}}), built, Stdout::pipe, 1,
       "quorvox: no display answers (DISPLAY=localhost:10.0); start it in a desktop session (over SSH: log in with "
       "ssh -X), or write the sound with --render (see --help)",
       nothing},
      {"a screen the X server lacks", {}, with({{"DISPLAY", x.Display(7)}}), built, Stdout::pipe, 1,
       "quorvox: no display answers (DISPLAY=*", nothing},
      {"a display by its socket's name", {}, with({{"DISPLAY", QStringLiteral("unix:99")}}), built, Stdout::pipe, 1,
       "quorvox: no display answers (DISPLAY=unix:99)*", nothing},
      {"a Wayland socket nobody serves", {},
       with({{"WAYLAND_DISPLAY", QStringLiteral("wayland-9")}, {"XDG_RUNTIME_DIR", runtime}}), built, Stdout::pipe,
       1, "quorvox: no display answers (WAYLAND_DISPLAY=wayland-9)*", nothing},
      {"a Wayland socket with no runtime directory", {}, no_runtime_dir, built, Stdout::pipe, 1,
       "quorvox: no display answers (WAYLAND_DISPLAY=wayland-9)*", nothing},  // libwayland's note is --verbose's
      {"a platform plug-in that does not exist", {}, with({{"QT_QPA_PLATFORM", QStringLiteral("bogus")}}), built,
       Stdout::pipe, 1, "quorvox: Qt has no platform plug-in called \"bogus\" (QT_QPA_PLATFORM=bogus); it has *",
       nothing},
      {"no display at all", {}, headless, built, Stdout::pipe, 1, "quorvox: no display to open the window on*",
       nothing},
      // The sound module.
      {"a truncated module, listing", Args({"--list-devices"}), on_pulse, truncated, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: *", nothing},
      {"a truncated module, a device", Args({"--device", "0"}), on_pulse, truncated, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: *", nothing},
      {"a text as the module", Args({"--list-devices"}), on_pulse, text, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: *", nothing},
      {"a FIFO as the module", Args({"--list-devices"}), on_pulse, fifo, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: * is not a file", nothing},
      {"a module damaged inside its code", Args({"--list-devices"}), on_pulse, damaged, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: * is damaged: its contents are not those it "
       "was built with",
       nothing},
      {"a window module damaged inside its code", {}, with({{"DISPLAY", x.Display(0)}}), damaged_window,
       Stdout::pipe, 1,
       "quorvox: the window cannot be opened: its module cannot be loaded: * is damaged: its contents are not those "
       "it was built with",
       nothing},
      {"another library as the module", Args({"--list-devices"}), on_pulse, foreign, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: * is not a Quorvox module", nothing},
      {"no module, listing", Args({"--list-devices"}), on_pulse, missing, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: not found (looked for *", nothing},
      {"no module, a device", Args({"--device", "pulse:"}), on_pulse, missing, Stdout::pipe, 1,
       "quorvox: no sound output: the sound module cannot be loaded: not found (looked for *", nothing},
      {"a truncated module, a render", Args({"--render", "t.wav", "--seconds", "0.1"}), headless, truncated,
       Stdout::pipe, 0, "", nothing},
      // No sound server: the one the machine has, and how to start it.
      {"a play with PulseAudio's server down", tone, path_with("pulseaudio"), built, Stdout::pipe, 1,
       "quorvox: no sound output opened: no sound server answers: 'pulseaudio --start --exit-idle-time=-1' starts "
       "PulseAudio's; 'quorvox --list-devices' lists the outputs Quorvox sees",
       nothing},
      {"a play with PipeWire's server down", tone, path_with("pipewire-pulse"), built, Stdout::pipe, 1,
       "quorvox: no sound output opened: no sound server answers: start PipeWire's as this user ('pipewire', "
       "'wireplumber' and 'pipewire-pulse'); 'quorvox --list-devices' lists the outputs Quorvox sees",
       nothing},
      {"a play with no sound server installed", tone, path_with("nothing"), built, Stdout::pipe, 1,
       "quorvox: no sound output opened: no sound server answers and none is installed: the packages "
       "pipewire-pulse and wireplumber, or pulseaudio, hold one; 'quorvox --list-devices' lists the outputs "
       "Quorvox sees",
       nothing},
      // Standard output.
      {"help into a full disk", Args({"--help"}), headless, built, Stdout::full, 1,
       "quorvox: cannot write standard output: No space left on device", nothing},
      {"version into a full disk", Args({"--version"}), headless, built, Stdout::full, 1,
       "quorvox: cannot write standard output: No space left on device", nothing},
      {"a listing into a full disk", Args({"--list-devices"}), on_pulse, built, Stdout::full, 1,
       "quorvox: cannot write standard output: No space left on device", nothing},
      {"help with standard output closed", Args({"--help"}), headless, built, Stdout::closed, 1,
       "quorvox: cannot write standard output: it is closed", nothing},
      {"a listing with standard output closed", Args({"--list-devices"}), on_pulse, built, Stdout::closed, 1,
       "quorvox: cannot write standard output: it is closed", nothing},
      {"a render to standard output closed", Args({"--render", "-", "--seconds", "0.1"}), headless, built,
       Stdout::closed, 1, "quorvox: cannot write standard output: it is closed", no_file},
      {"a render to /dev/stdout closed", Args({"--render", "/dev/stdout", "--seconds", "0.1"}), headless, built,
       Stdout::closed, 1, "quorvox: cannot write standard output: it is closed", no_file},
      // Names, in any case and script; the device is found before the
      // display is looked for, so "no display" means it was found.
      {"a name in capitals with an umlaut", Args({"--device", "KOPFHÖRER"}), on_pulse, built, Stdout::pipe, 1,
       "quorvox: no display to open the window on*", nothing},
      {"a name with an accent in capitals", Args({"--device", "pulse:ÉCOUTEURS"}), on_pulse, built, Stdout::pipe,
       1, "quorvox: no display to open the window on*", nothing},
      {"a name that is not there", Args({"--device", "KOPFHÖRERN"}), on_pulse, built, Stdout::pipe, 2,
       "quorvox: --device KOPFHÖRERN names no output device; quorvox --list-devices lists them", nothing},
      // A server's notes with no home to read a cookie from.
      {"no cookie, listing", Args({"--list-devices"}), on_pulse, built, Stdout::pipe, 0, "", nothing},
      // F1 at 0 Hz and below, and beyond 32767 Hz either way.
      {"F1 0 in a tone", Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "0", "--seconds", "0.1"}), headless,
       built, Stdout::pipe, 0, "quorvox: F1 0 Hz is no tone: it plays as silence, as in the window",
       first_sound(0)},
      {"F1 -1000 in a tone",
       Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "-1000", "--level", "0", "--seconds", "0.1"}),
       headless, built, Stdout::pipe, 0,
       "quorvox: F1 -1000 Hz is below 0 Hz and plays as 1000 Hz with its phase inverted, as in the window",
       first_sound(-1)},
      {"F1 1000 in a tone",
       Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "1000", "--level", "0", "--seconds", "0.1"}),
       headless, built, Stdout::pipe, 0, "", first_sound(1)},
      {"F1 -2147483648 in a tone",
       Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "-2147483648", "--seconds", "0.1"}), headless,
       built, Stdout::pipe, 0, "quorvox: F1 -2147483648 Hz is below -22050 Hz and plays as its alias at 9952 Hz",
       nothing},
      {"F1 2147483647 in a tone",
       Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "2147483647", "--seconds", "0.1"}), headless, built,
       Stdout::pipe, 0, "quorvox: F1 2147483647 Hz is above 22050 Hz and plays as its alias at 9953 Hz", nothing},
      {"F1 -100 in a linear sweep", Args({"--render", "t.wav", "--mode", "linear", "--f1", "-100", "--seconds", "0.1"}),
       headless, built, Stdout::pipe, 0,
       "quorvox: F1 -100 Hz is below 0 Hz and plays as 100 Hz with its phase inverted, as in the window", nothing},
      {"F2 0 in a linear sweep", Args({"--render", "t.wav", "--mode", "linear", "--f2", "0", "--seconds", "0.1"}),
       headless, built, Stdout::pipe, 0, "quorvox: F2 0 Hz is no tone: it plays as silence, as in the window",
       nothing},
      {"F1 0 in a logarithmic sweep", Args({"--render", "t.wav", "--f1", "0", "--seconds", "0.1"}), headless, built,
       Stdout::pipe, 2, "quorvox: F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.",
       no_file},
      {"F1 -1000 in a logarithmic sweep", Args({"--render", "t.wav", "--speed", "slow", "--f1", "-1000"}), headless,
       built, Stdout::pipe, 2,
       "quorvox: F1 is -1000 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.", no_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString program = ProgramWith(c.module, dir.path());
    QTemporaryDir work;
    const Outcome o = Launch(program, work.path(), c.args, c.env, c.out);
    EXPECT_FALSE(o.crashed) << o.err.toStdString();
    EXPECT_EQ(o.code, c.code) << o.err.toStdString();
    const std::string line = c.line;
    if (line.empty()) {
      EXPECT_EQ(o.err.toStdString(), "");
    } else {
      ASSERT_EQ(o.ErrLines().size(), 1) << o.err.toStdString();
      const std::string said = o.ErrLines().front().toStdString();
      // A "*" stands for any text: a path, a library's own words.
      const std::size_t star = line.find('*');
      if (star == std::string::npos) {
        EXPECT_EQ(said, line);
      } else {
        const std::string head = line.substr(0, star), tail = line.substr(star + 1);
        EXPECT_TRUE(said.rfind(head, 0) == 0 && said.size() >= head.size() + tail.size() &&
                    said.compare(said.size() - tail.size(), tail.size(), tail) == 0)
            << said;
      }
    }
    c.also(o, work.path());
  }
}

}  // namespace
