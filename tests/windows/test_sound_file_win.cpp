// A measurement signal's file on Windows: WAV through the libsndfile.dll in
// the program's folder, with its format, rate, channels and speakers, and
// only the file left in the folder; FLAC refused in one line; a folder
// without the DLL said in one line, and nothing written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sndfile.h>

#include <vector>

#include "tests/app/test_render_support.h"

namespace {

// Splits the options at each single space, so no option value may contain one; the file is
// appended afterwards as one argument, and a path with spaces stays whole.
QStringList Args(const QString& options, const QString& file)
{
  return options.split(QLatin1Char(' ')) << QStringLiteral("--render") << file;
}

}  // namespace

// Each case renders into a fresh temporary folder, then reads the file back through libsndfile and
// compares what its header states.
TEST(WindowsSoundFile, WritesWavWithItsFormatAndSpeakers)
{
  struct Case {
    const char* options;
    int format, rate, channels;
    std::vector<int> speakers;  // empty: none stated
  };
  // The first case names no format, rate or outputs, so it pins the defaults: plain 16-bit WAV at
  // 44100 Hz in stereo. The other two expect the extensible header, which can carry a speaker
  // layout.
  const Case cases[] = {
      {"--signal sine --seconds 0.2", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, {}},
      {"--signal square --seconds 0.2 --format s24 --rate 96000", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 96000, 2,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT}},
      {"--signal pink --seconds 0.2 --format f32 --rate 48000 --outputs 8", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, 8,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
        SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("s.wav")));
    const rendertest::Run run = rendertest::RunIn(dir.path(), Args(QString::fromLatin1(c.options), path));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(rendertest::Entries(dir.path()), QStringList{QStringLiteral("s.wav")});
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    // The channel map query needs room for exactly one int per channel, so the size comes from the
    // opened file.
    std::vector<int> speakers(static_cast<std::size_t>(info.channels));
    const bool stated = sf_command(f, SFC_GET_CHANNEL_MAP_INFO, speakers.data(),
                                   static_cast<int>(speakers.size() * sizeof(int))) == SF_TRUE;
    // Closed before the checks, since Windows does not delete an open file and the temporary
    // folder is removed at the end of each pass.
    sf_close(f);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    // 0.2 s is a fifth of the rate: 8820 frames at 44100 Hz, 19200 at 96000, 9600 at 48000.
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(c.rate / 5));
    if (!c.speakers.empty()) {
      EXPECT_TRUE(stated);
      EXPECT_EQ(speakers, c.speakers);
    }
  }
}

TEST(WindowsSoundFile, FlacAndAFolderWithoutTheLibraryAreSaidInOneLine)
{
  QTemporaryDir dir;
  const rendertest::Run flac =
      rendertest::RunIn(dir.path(), Args(QStringLiteral("--signal sine --seconds 0.2"), dir.filePath("s.flac")));
  EXPECT_EQ(flac.code, 2);
  // Asserted, not expected, because the next line indexes the first entry.
  ASSERT_EQ(flac.ErrLines().size(), 1) << flac.err.toStdString();
  EXPECT_TRUE(flac.ErrLines()[0].contains(QStringLiteral(".wav"))) << flac.err.toStdString();

  // The program alone in a folder of its own, its other DLLs on the path.
  QTemporaryDir alone;
  const QString program = alone.filePath(QStringLiteral("quorvox.com"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVOX_PROGRAM), program));
  const rendertest::Run missing = rendertest::RunIn(
      dir.path(), Args(QStringLiteral("--signal sine --seconds 0.2"), dir.filePath("s.wav")), rendertest::Headless(),
      program);
  EXPECT_EQ(missing.code, 1);
  ASSERT_EQ(missing.ErrLines().size(), 1) << missing.err.toStdString();
  EXPECT_TRUE(missing.ErrLines()[0].contains(QStringLiteral("libsndfile.dll"))) << missing.err.toStdString();
  // Both runs aimed at this folder, so an empty listing covers the refused FLAC as well as the
  // WAV.
  EXPECT_TRUE(rendertest::Entries(dir.path()).isEmpty()) << rendertest::Entries(dir.path()).join(' ').toStdString();
}
