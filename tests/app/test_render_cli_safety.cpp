// The program's command line where a render meets its surroundings: closed
// or broken standard streams, signals, protected and linked targets, names
// at the length limit, standard output and targets that are no file (/dev/stdout,
// a FIFO, a device), values the window reads otherwise
// than they look, and chirps far beyond the audible. Each case runs the
// program itself; none may leave a stray file or hold a sample.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/app/test_render_support.h"

using rendertest::Entries;

namespace {

// What the child does with its descriptors and identity before it runs.
enum class Child { plain, out_and_err_closed, stderr_broken_pipe, stdout_terminal, other_user };

// Used as both user and group number. It is given as a number, so no account has to be looked up
// in the child between fork and exec.
constexpr uid_t kNobody = 65534;

QStringList Args(std::initializer_list<const char*> args)
{
  QStringList list;
  for (const char* a : args)
    list << QString::fromUtf8(a);
  return list;
}

// A file that cannot be opened reads as empty. The comparisons made with it expect content, so a
// missing file fails them.
QByteArray Bytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE can only leave a void function. A failure ends this helper,
// not the test that called it. The bytes are flushed when f is destroyed, so the file is complete
// on return.
void Put(const QString& path, const QByteArray& bytes)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// True once the process holds a file in `dir` open: the render has begun.
bool HoldsFileIn(qint64 pid, const QString& dir)
{
  // Linux lists a process's open descriptors here as symbolic links to what they refer to.
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  // QDir::System is needed to list links that lead to no real path, such as those of pipes. The
  // slash added to dir keeps /tmp/ab from matching a file under /tmp/abc. Any name inside the
  // directory counts, so it does not matter what the unfinished file is called.
  for (const QString& fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
    if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget().startsWith(dir + QLatin1Char('/')))
      return true;
  return false;
}

// Another user runs a copy of the program that any user can reach: the
// build tree may sit where only its owner can enter (a home directory, a
// private temporary one).
QString ProgramForAnyUser()
{
  static QTemporaryDir dir;  // lives as long as the test program
  // The lambda runs once, at the first call, and later calls get the same path. QTemporaryDir
  // makes its directory for the owner alone, so the directory and the copy are both opened up to
  // 0755, or another user could not get as far as the program.
  static const QString path = [] {
    const QString copy = dir.path() + QStringLiteral("/quorvox");
    QFile::copy(QStringLiteral(QUORVOX_PROGRAM), copy);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    return copy;
  }();
  return path;
}

// Whether that user can run the copy here at all: a root directory only
// root may enter (as in a chroot made in a private directory) keeps every
// other user out, and the cases that need one cannot run.
bool OtherUserCanRun()
{
  // Made before the fork, so the copying is done by the parent with its own rights and the child
  // has nothing left to do but system calls.
  const QByteArray path = QFile::encodeName(ProgramForAnyUser());
  const pid_t pid = ::fork();
  // The groups and the group number go first, because after setuid the process no longer has the
  // right to change them. The child leaves through _exit: a normal exit would run the destructors
  // of static objects and delete the shared copy that the parent still needs.
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(2);
    ::_exit(::access(path.constData(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  // A failed fork gives -1, which waitpid would take to mean any child, so pid is tested first. A
  // child ended by a signal counts as no, as does either non-zero exit code.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The defaults describe a run that gave no result. The code stays -1 after a failed start, a
// timeout or a signal, so it cannot be mistaken for a normal end.
struct Outcome {
  bool crashed = false;  // ended by a signal
  int code = -1;
  QByteArray out, err;
  QStringList ErrLines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the program in `dir`; with `signal`, sends it once the render holds
// its file open.
Outcome Launch(const QString& dir, const QStringList& args, Child child, int signal = 0)
{
  int pipe_fds[2] = {-1, -1};
  int terminal = -1;
  // With the reading end closed, each write to the other end fails with EPIPE or raises SIGPIPE.
  // O_CLOEXEC keeps the spare descriptors out of the program; the copy made by dup2 does not carry
  // that flag and stays open.
  if (child == Child::stderr_broken_pipe) {
    EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);  // no reader
  }
  // The terminal side can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from
  // becoming the controlling terminal of the test program.
  if (child == Child::stdout_terminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(terminal, 0);
  }
  QProcess p;
  p.setProcessEnvironment(rendertest::Headless());
  p.setWorkingDirectory(dir);
  // Runs in the child between fork and exec, after QProcess has connected its own pipes, so what
  // is closed or replaced here is what the program sees.
  p.setChildProcessModifier([&] {
    const rlimit no_core{0, 0};  // a signal's core dump would be a file too
    ::setrlimit(RLIMIT_CORE, &no_core);
    switch (child) {
    case Child::plain: break;
    // A newly opened file takes the lowest free number, so the program's own file can land on 1 or
    // 2, and a message sent to standard error would then be written into the WAV.
    case Child::out_and_err_closed: ::close(1); ::close(2); break;  // stdin open: 2 is the next file
    case Child::stderr_broken_pipe: ::dup2(pipe_fds[1], 2); break;
    case Child::stdout_terminal: ::dup2(terminal, 1); break;
    case Child::other_user:
      // Identity is changed only when the tests run as root. For anyone else the program runs as
      // that user, and the cases are set up to suit.
      if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(99);
      break;
    }
  });
  // Root gives up its rights and needs the copy that others can reach; every other run uses the
  // built program where it lies.
  const bool as_other = child == Child::other_user && ::getuid() == 0;
  p.start(as_other ? ProgramForAnyUser() : QStringLiteral(QUORVOX_PROGRAM), args);
  Outcome o;
  // The empty outcome goes back to the caller, whose checks on the code then fail too instead of
  // reading output that does not exist.
  if (!p.waitForStarted()) {
    ADD_FAILURE() << "did not start";
    return o;
  }
  // The signal has to arrive in the middle of a render. The open file is polled every 5 ms for up
  // to 20 s, since a fixed pause could be too short on a slow machine and would lengthen the test
  // on a fast one.
  if (signal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HoldsFileIn(p.processId(), dir) && std::chrono::steady_clock::now() < deadline)
      QThread::msleep(5);
    EXPECT_TRUE(HoldsFileIn(p.processId(), dir)) << "the render never opened its file";
    ::kill(static_cast<pid_t>(p.processId()), signal);
  }
  const bool finished = p.waitForFinished(60000);
  // The parent's ends are closed once the child has ended or timed out, so the program had them
  // for its whole run.
  if (pipe_fds[1] >= 0)
    ::close(pipe_fds[1]);
  if (terminal >= 0)
    ::close(terminal);
  // A hung program is killed and waited for, so it does not outlive the case or write into a
  // directory that is about to be removed.
  if (!finished) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "did not finish";
    return o;
  }
  o.crashed = p.exitStatus() == QProcess::CrashExit;
  // After a death by signal the exit code has no meaning, so it is replaced by -1.
  o.code = o.crashed ? -1 : p.exitCode();
  o.out = p.readAllStandardOutput();
  o.err = p.readAllStandardError();
  return o;
}

// The file the same render writes with nothing unusual about it.
QByteArray Reference(const QStringList& args_without_render)
{
  QTemporaryDir dir;
  // Goes through the same launcher as the cases, so a difference from this file comes from their
  // surroundings and not from how the program was started.
  const Outcome o = Launch(dir.path(), Args({"--render", "ref.wav"}) + args_without_render, Child::plain);
  EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
  return Bytes(dir.filePath(QStringLiteral("ref.wav")));
}

// The longest run of one non-zero sample on the left: a held level, which
// silence is not.
std::size_t LongestHeldRun(const rendertest::Wav& wav)
{
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 0; i < wav.Frames(); ++i) {
    const bool same = i > 0 && wav.samples[2 * i] == wav.samples[2 * i - 2];
    // The values 0, 5, 5, 5, 0, 0 give runs of 1, 1, 2, 3, 1, 1, so the result is 3. A zero always
    // restarts the count, a file of silence gives 1 and one without frames gives 0.
    run = wav.samples[2 * i] != 0 && same ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(RenderProgram, SurroundingsNeverCorruptLoseOrLeaveAFile)
{
  const QByteArray old = "old content, not a WAV file";
  // The fixed seed makes the noise repeatable, which is what allows the output to be compared byte
  // for byte with a reference.
  const QStringList pink = Args({"--speed", "pink", "--seed", "7", "--level", "26", "--seconds", "1"});
  const QStringList tone = Args({"--speed", "no-sweep", "--f1", "1001", "--level", "0", "--seconds", "0.5"});
  // Long enough that a signal finds the render at work: 20000 s would be about 3.5 GB, still under
  // the length at which --seconds is refused.
  const QStringList endless = Args({"--speed", "white", "--seed", "3", "--seconds", "20000", "--quiet"});
  const QByteArray pink_file = Reference(pink);
  const QByteArray tone_file = Reference(tone);
  // At this length nothing can be added to the name, so a temporary file named after the target
  // with a suffix would be refused by the system.
  const std::string long_name = std::string(251, 'n') + ".wav";  // 255 bytes, the most a name may have
  const bool root = ::getuid() == 0;

  struct Case {
    const char* name;
    QStringList args;
    // Runs before the program is launched, so it can also start a helper that the run will need.
    std::function<void(const QString& dir)> before;  // what the directory holds first
    Child child;
    int signal;
    std::function<void(const Outcome&, const QString& dir)> check;
  };
  const auto only = [](const QString& dir, const char* entries) {
    EXPECT_EQ(Entries(dir).join(QLatin1Char(' ')).toStdString(), entries);
  };
  const auto old_target = [&](const QString& dir) { Put(dir + QStringLiteral("/t.wav"), old); };
  // SIGKILL cannot be caught, so no clean-up code runs. The case passes only if the unfinished
  // samples have no entry of their own in the directory at that moment and the old file has not
  // yet been touched.
  const auto killed_leaving_the_old = [&](const Outcome& o, const QString& dir) {
    EXPECT_TRUE(o.crashed);
    only(dir, "t.wav");
    EXPECT_EQ(Bytes(dir + QStringLiteral("/t.wav")), old);
  };
  const auto refused = [&](const char* line) {
    // The pointer is captured by value because the parameter is gone once the outer lambda
    // returns. The helpers taken by reference live in the test body, which outlasts every case.
    return [&, line](const Outcome& o, const QString& dir) {
      EXPECT_EQ(o.code, kExitFailed);
      EXPECT_EQ(o.err.toStdString(), std::string("quorvox: ") + line + "\n");
      only(dir, "t.wav");
      EXPECT_EQ(Bytes(dir + QStringLiteral("/t.wav")), old);
    };
  };
  // The directory is opened to everyone, so another user could create a file in it and rename it
  // over t.wav. Only the mode of the old file speaks against writing, and the program has to
  // respect it instead of going round it.
  const auto protect = [&](uid_t owner) {
    return [&, owner](const QString& dir) {
      old_target(dir);
      ::chmod(QFile::encodeName(dir).constData(), 0777);
      const QByteArray t = QFile::encodeName(dir + QStringLiteral("/t.wav"));
      ASSERT_EQ(::chown(t.constData(), owner, owner), 0);
      ::chmod(t.constData(), 0444);
    };
  };
  // The render must go on after the warning, and the warning must be the only line. The alias
  // named for 30000 Hz, for example, is 44100 - 30000 = 14100 Hz.
  const auto warns = [&](const char* line) {
    return [&, line](const Outcome& o, const QString&) {
      EXPECT_EQ(o.code, kExitDone);
      EXPECT_EQ(o.err.toStdString(), std::string("quorvox: ") + line + "\n");
    };
  };
  const auto no_held_sample = [&](const Outcome& o, const QString& dir) {
    EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
    const rendertest::Wav wav = rendertest::ReadWav(dir + QStringLiteral("/t.wav"));
    // Stops at a missing or shortened file, which would have no long run in it and pass the check
    // below.
    ASSERT_EQ(wav.Frames(), 3u * 44100);
    EXPECT_LE(LongestHeldRun(wav), 44u);  // one period of 1001 Hz
  };
  const auto nothing = [](const QString&) {};
  // Declared outside the table because one function of the FIFO case starts the thread and another
  // joins it. It must be joined before it is destroyed, or the test program would be terminated.
  std::thread fifo_reader;
  QByteArray from_fifo;

  // The first two cases compare with a reference made under normal conditions, so a single byte of
  // a message that strayed into the file would show.
  const Case cases[] = {
      {"stdout and stderr closed", Args({"--render", "q.wav"}) + pink, nothing, Child::out_and_err_closed, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone);
         EXPECT_TRUE(Bytes(dir + QStringLiteral("/q.wav")) == pink_file);
       }},
      {"stderr into a closed pipe", Args({"--render", "q.wav"}) + pink, nothing, Child::stderr_broken_pipe, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone);
         EXPECT_TRUE(Bytes(dir + QStringLiteral("/q.wav")) == pink_file);
       }},
      {"SIGPIPE", Args({"--render", "t.wav", "--speed", "pink", "--seed", "7", "--seconds", "60"}), old_target,
       Child::plain, SIGPIPE,
       [&](const Outcome& o, const QString& dir) {
         // SIGPIPE ends a process by default. A normal exit with all 2646000 frames shows that the
         // signal was ignored and no samples were lost.
         EXPECT_EQ(o.code, kExitDone);
         only(dir, "t.wav");
         EXPECT_EQ(rendertest::ReadWav(dir + QStringLiteral("/t.wav")).Frames(), 60u * 44100);
       }},
      {"SIGQUIT", Args({"--render", "t.wav"}) + endless, old_target, Child::plain, SIGQUIT, killed_leaving_the_old},
      {"SIGUSR1", Args({"--render", "t.wav"}) + endless, old_target, Child::plain, SIGUSR1, killed_leaving_the_old},
      {"SIGKILL", Args({"--render", "t.wav"}) + endless, old_target, Child::plain, SIGKILL, killed_leaving_the_old},
      {"a 0444 file of one's own", Args({"--render", "t.wav"}) + tone, protect(root ? kNobody : ::getuid()),
       Child::other_user, 0, refused("cannot write t.wav: Permission denied")},
      {"another's 0444 file in a 0777 directory", Args({"--render", "t.wav"}) + tone, protect(0), Child::other_user,
       0, refused("cannot write t.wav: Permission denied")},
      {"a 0600 file", Args({"--render", "t.wav"}) + tone,
       [&](const QString& dir) {
         old_target(dir);
         ::chmod(QFile::encodeName(dir + QStringLiteral("/t.wav")).constData(), 0600);
       },
       Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone);
         only(dir, "t.wav");
         struct stat st {};
         ASSERT_EQ(::stat(QFile::encodeName(dir + QStringLiteral("/t.wav")).constData(), &st), 0);
         // The mask takes in the permission bits and the special ones. A file newly made under the
         // usual umask would be 0644, so this shows that the private mode was carried over.
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         EXPECT_TRUE(Bytes(dir + QStringLiteral("/t.wav")) == tone_file);
       }},
      {"a symbolic link", Args({"--render", "link.wav"}) + tone,
       [&](const QString& dir) {
         QDir(dir).mkdir(QStringLiteral("sub"));
         Put(dir + QStringLiteral("/sub/t.wav"), old);
         // The link's target is relative and so is resolved from the link's own directory, not
         // from where the test program runs.
         QFile::link(QStringLiteral("sub/t.wav"), dir + QStringLiteral("/link.wav"));
       },
       Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone);
         only(dir, "link.wav sub");
         // The link must still be a link: renaming a finished file over its name would have
         // replaced it and left sub/t.wav old.
         EXPECT_EQ(QFileInfo(dir + QStringLiteral("/link.wav")).symLinkTarget(), dir + QStringLiteral("/sub/t.wav"));
         EXPECT_TRUE(Bytes(dir + QStringLiteral("/sub/t.wav")) == tone_file);
         // The real file lives in sub, so a temporary file beside it would be left there and not
         // in the directory looked at above.
         EXPECT_EQ(Entries(dir + QStringLiteral("/sub")).join(QLatin1Char(' ')).toStdString(), "t.wav");
       }},
      {"a 255-byte name over an old file", Args({"--render", long_name.c_str()}) + tone,
       [&](const QString& dir) { Put(dir + QLatin1Char('/') + QString::fromStdString(long_name), old); },
       Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
         only(dir, long_name.c_str());
         EXPECT_TRUE(Bytes(dir + QLatin1Char('/') + QString::fromStdString(long_name)) == tone_file);
       }},
      {"standard output into a pipe", Args({"--render", "-"}) + tone, nothing, Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
         // A pipe cannot be rewound to fill in sizes afterwards, so equality with the file shows
         // that the header was right from its first byte.
         EXPECT_TRUE(o.out == tone_file) << o.out.size() << " bytes";
         only(dir, "");
       }},
      {"standard output on a terminal", Args({"--render", "-"}) + tone, nothing, Child::stdout_terminal, 0,
       [&](const Outcome& o, const QString&) {
         EXPECT_EQ(o.code, kExitFailed);
         EXPECT_TRUE(o.err.startsWith("quorvox: cannot write standard output: it is a terminal")) << o.err.toStdString();
       }},
      // Targets that are no file to replace are written as "-" writes standard output.
      {"/dev/stdout into a pipe", Args({"--render", "/dev/stdout"}) + tone, nothing, Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
         EXPECT_TRUE(o.out == tone_file) << o.out.size() << " bytes";
         only(dir, "");
       }},
      {"/dev/stdout on a terminal", Args({"--render", "/dev/stdout"}) + tone, nothing, Child::stdout_terminal, 0,
       [&](const Outcome& o, const QString&) {
         EXPECT_EQ(o.code, kExitFailed);
         EXPECT_EQ(o.err.toStdString(),
                   "quorvox: cannot write /dev/stdout: it is a terminal; redirect it to a file or a pipe\n");
       }},
      {"a FIFO", Args({"--render", "f.wav"}) + tone,
       [&](const QString& dir) {
         const QString fifo = dir + QStringLiteral("/f.wav");
         ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
         // Opening a FIFO for reading waits for a writer, so it is done in a thread while the
         // program is launched. The path is captured by value because this function returns before
         // the thread is finished.
         fifo_reader = std::thread([&from_fifo, fifo] {
           QFile f(fifo);  // its open waits for the render's
           if (f.open(QIODevice::ReadOnly))
             from_fifo = f.readAll();
         });
       },
       Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         // A render that never opened it leaves the reader waiting: a writer of our own ends the wait.
         const int writer = ::open(QFile::encodeName(dir + QStringLiteral("/f.wav")).constData(), O_WRONLY | O_NONBLOCK);
         // The non-blocking open fails when nobody is reading any more, which is the normal case
         // after a complete render, so there may be nothing to close.
         if (writer >= 0)
           ::close(writer);
         // The join comes before from_fifo is read, because until then the thread may still be
         // writing to it.
         fifo_reader.join();
         EXPECT_EQ(o.code, kExitDone) << o.err.toStdString();
         EXPECT_TRUE(from_fifo == tone_file) << from_fifo.size() << " bytes";
         only(dir, "f.wav");
         // Checks the kind of entry, since a plain file renamed over the FIFO would have the same
         // name in the listing.
         EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/f.wav")).isFile()) << "the FIFO was replaced";
       }},
      {"/dev/null", Args({"--render", "/dev/null"}) + tone, nothing, Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitDone);
         EXPECT_EQ(o.err.toStdString(), "");
         only(dir, "");
       }},
      {"/dev/full", Args({"--render", "/dev/full"}) + tone, nothing, Child::plain, 0,
       [&](const Outcome& o, const QString&) {
         // Linux answers each write to this device with "no space left", so a failed write can be
         // tested without filling a disk.
         EXPECT_EQ(o.code, kExitFailed);
         EXPECT_EQ(o.err.toStdString(), "quorvox: cannot write /dev/full: No space left on device\n");
       }},
      {"chirp 1e15", Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "1001", "--level", "0", "--seconds", "3",
                           "--chirp", "1e15"}),
       nothing, Child::plain, 0, no_held_sample},
      {"chirp 1e308", Args({"--render", "t.wav", "--speed", "no-sweep", "--f1", "1001", "--level", "0", "--seconds",
                            "3", "--chirp", "1e308"}),
       nothing, Child::plain, 0, no_held_sample},
      {"F1 not a whole number", Args({"--render", "t.wav", "--f1", "1000.5", "--seconds", "0.1"}), nothing,
       Child::plain, 0, warns("F1 '1000.5' is not a whole number; it reads as 150 Hz, as in the window")},
      {"F2 empty", Args({"--render", "t.wav", "--f2=", "--seconds", "0.1"}), nothing, Child::plain, 0,
       warns("F2 '' is not a whole number; it reads as 300 Hz, as in the window")},
      {"F1 a value like an option", Args({"--render", "t.wav", "--f1", "-h", "--seconds", "0.1"}), nothing,
       Child::plain, 0, warns("F1 '-h' is not a whole number; it reads as 150 Hz, as in the window")},
      {"F1 with a newline", Args({"--render", "t.wav", "--f1", "1000\n2000", "--seconds", "0.1"}), nothing,
       Child::plain, 0, warns("F1 '1000\\n2000' is not a whole number; it reads as 150 Hz, as in the window")},
      {"F2 beyond 32 bits", Args({"--render", "t.wav", "--f2", "3000000000", "--seconds", "0.1"}), nothing,
       Child::plain, 0, warns("F2 '3000000000' is beyond 32 bits; it reads as 300 Hz, as in the window")},
      {"F1 above half the sample rate", Args({"--render", "t.wav", "--f1", "30000", "--seconds", "0.1"}), nothing,
       Child::plain, 0, warns("F1 30000 Hz is above 22050 Hz and plays as its alias at 14100 Hz")},
      {"a newline in a refused value", Args({"--render", "t.wav", "--speed", "slow\nfast"}), nothing, Child::plain, 0,
       [&](const Outcome& o, const QString& dir) {
         EXPECT_EQ(o.code, kExitBadInput);
         ASSERT_EQ(o.ErrLines().size(), 1) << o.err.toStdString();
         // The newline is shown as a backslash and an n, which keeps the message on one line.
         EXPECT_TRUE(o.ErrLines()[0].endsWith(QStringLiteral("not \"slow\\nfast\""))) << o.err.toStdString();
         only(dir, "");
       }},
  };
  // The trial fork is made only as root. Without root the program runs as the current user, who
  // can already reach it.
  const bool other_user_runs = !root || OtherUserCanRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // That case gives the old file to root, and only root may give a file away.
    if (!root && std::string(c.name).find("another's") != std::string::npos)
      continue;  // needs a second user
    if (c.child == Child::other_user && !other_user_runs) {
      // Printed by hand because gtest's own skip would leave the whole test and drop the cases
      // that follow.
      std::printf("skipped \"%s\": user %d cannot reach any program here\n", c.name, int(kNobody));
      continue;
    }
    QTemporaryDir dir;
    c.before(dir.path());
    const Outcome o = Launch(dir.path(), c.args, c.child, c.signal);
    c.check(o, dir.path());
  }

  // A rate that is not finite is refused, never rendered.
  for (const char* rate : {"inf", "-inf", "nan", "1e5000"}) {
    SCOPED_TRACE(rate);
    QTemporaryDir dir;
    const Outcome o = Launch(dir.path(), Args({"--render", "t.wav", "--chirp", rate, "--seconds", "1"}), Child::plain);
    EXPECT_EQ(o.code, kExitBadInput);
    EXPECT_TRUE(o.err.contains("--chirp takes a rate in hertz per second")) << o.err.toStdString();
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
  }
}

}  // namespace
