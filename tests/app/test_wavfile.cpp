// The WAV file of a render, with an unnamed temporary file and with the named
// one that stands in where a file system refuses unnamed files: either way
// only the finished file appears, under its name or its link's target, with
// the permission bits of the file it replaces.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/app/test_render_support.h"
#include "wavfile/wavfile.h"

namespace {

// Entries of the directory and of its "sub", where a link leads.
qsizetype EntryCount(const QTemporaryDir& dir)
{
  return rendertest::Entries(dir.path()).size() + rendertest::Entries(dir.filePath(QStringLiteral("sub"))).size();
}

mode_t ModeOf(const QString& path)
{
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(WavFile, OnlyTheWholeFileAppearsWithTheReplacedFilesPermissions)
{
  struct Case {
    const char* name;
    std::string path;     // given to Create, in the directory
    int old_mode;         // a file there first with this mode; 0 for none
    bool link;            // path is a link to "sub/target.wav"
    std::string written;  // where the samples end up
  };
  const std::string long_name = std::string(251, 'w') + ".wav";
  const Case cases[] = {
      {"new", "new.wav", 0, false, "new.wav"},
      {"replaces a 0640 file", "old.wav", 0640, false, "old.wav"},
      {"255-byte name over a file", long_name, 0604, false, long_name},
      {"through a link", "link.wav", 0600, true, "sub/target.wav"},
  };
  const std::vector<std::int16_t> frames = {1, -1, 2, -2, 3, -3};
  for (const auto temporary : {WavFile::Temporary::unnamed_where_possible, WavFile::Temporary::named}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (temporary == WavFile::Temporary::named ? ", named" : ", unnamed"));
      QTemporaryDir dir;
      QDir(dir.path()).mkdir(QStringLiteral("sub"));
      const QString written = dir.filePath(QString::fromStdString(c.written));
      if (c.old_mode) {
        QFile old(written);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ::chmod(QFile::encodeName(written).constData(), static_cast<mode_t>(c.old_mode));
      }
      if (c.link)
        QFile::link(QStringLiteral("sub/target.wav"), dir.filePath(QString::fromStdString(c.path)));
      const qsizetype before = EntryCount(dir);

      WavFile file;
      ASSERT_TRUE(file.Create(dir.filePath(QString::fromStdString(c.path)).toStdString(), temporary)) << file.Error();
      ASSERT_TRUE(file.Write(frames.data(), 3));
      // Nothing under the name yet; a named temporary file is the one extra entry.
      EXPECT_EQ(EntryCount(dir), before + (file.TemporaryPath().empty() ? 0 : 1));
      EXPECT_EQ(file.TemporaryPath().empty(), temporary == WavFile::Temporary::unnamed_where_possible);
      ASSERT_TRUE(file.Commit()) << file.Error();

      EXPECT_EQ(EntryCount(dir), before + (c.old_mode ? 0 : 1));
      const rendertest::Wav wav = rendertest::ReadWav(written);
      EXPECT_TRUE(wav.read);
      EXPECT_EQ(wav.samples, frames);
      const mode_t mask = ::umask(0);
      ::umask(mask);
      EXPECT_EQ(ModeOf(written), c.old_mode ? static_cast<mode_t>(c.old_mode) : 0666 & ~mask);
      if (c.link) {
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromStdString(c.path))).isSymLink());
      }
    }
  }
}

}  // namespace
