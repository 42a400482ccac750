// The WAV file on Windows: only the whole file appears, under its name
// however it is written (backslashes or slashes, a drive letter, relative),
// replacing an old file whole; a read-only file, a directory or a missing
// folder is refused with the same words as on Linux, and nothing is left
// beside the name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "tests/app/test_render_support.h"
#include "wavfile/wavfile.h"

namespace {

const std::vector<std::int16_t> kFrames = {1, -1, 2, -2, 3, -3};

std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

TEST(WindowsWavFile, OnlyTheWholeFileAppearsUnderAnyFormOfItsName)
{
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  const std::string drive_and_backslashes = Native(dir.filePath(QStringLiteral("sub/a.wav")));
  ASSERT_EQ(drive_and_backslashes[1], ':');
  struct Case {
    const char* name;
    std::string path;  // as given
    QString written;   // relative to the directory
    bool old;          // a file there first
  };
  const Case cases[] = {
      {"drive letter and backslashes", drive_and_backslashes, QStringLiteral("sub/a.wav"), false},
      {"forward slashes", dir.filePath(QStringLiteral("b.wav")).toStdString(), QStringLiteral("b.wav"), false},
      {"relative with a backslash", "sub\\c.wav", QStringLiteral("sub/c.wav"), false},
      {"replaces an old file", Native(dir.filePath(QStringLiteral("old.wav"))), QStringLiteral("old.wav"), true},
  };
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.old) {
      QFile old(dir.filePath(c.written));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    const QStringList before = rendertest::Entries(dir.path()) + rendertest::Entries(dir.filePath("sub"));

    WavFile file;
    ASSERT_TRUE(file.Create(c.path)) << file.Error();
    ASSERT_TRUE(file.Write(kFrames.data(), 3));
    // Only the hidden temporary file is there yet, beside the name.
    EXPECT_FALSE(file.TemporaryPath().empty());
    EXPECT_EQ(QFile(dir.filePath(c.written)).exists(), c.old);
    ASSERT_TRUE(file.Commit()) << file.Error();

    const QStringList after = rendertest::Entries(dir.path()) + rendertest::Entries(dir.filePath("sub"));
    EXPECT_EQ(after.size(), before.size() + (c.old ? 0 : 1)) << after.join(' ').toStdString();
    const rendertest::Wav wav = rendertest::ReadWav(dir.filePath(c.written));
    EXPECT_TRUE(wav.read);
    EXPECT_EQ(wav.samples, kFrames);
  }
  QDir::setCurrent(cwd);
}

TEST(WindowsWavFile, RefusesWhatItMayNotReplaceAndLeavesItAsItWas)
{
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
  const QString locked = dir.filePath(QStringLiteral("locked.wav"));
  {
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadUser));  // the read-only attribute
  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {Native(locked), "Permission denied"},
      {Native(dir.filePath(QStringLiteral("taken"))), "Is a directory"},
      {Native(dir.filePath(QStringLiteral("missing/out.wav"))), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WavFile file;
    EXPECT_FALSE(file.Create(c.path));
    EXPECT_EQ(file.Error(), "cannot write " + c.path + ": " + c.says);
  }
  EXPECT_EQ(rendertest::Entries(dir.path()), QStringList({QStringLiteral("locked.wav"), QStringLiteral("taken")}));
  QFile f(locked);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  f.close();
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace
