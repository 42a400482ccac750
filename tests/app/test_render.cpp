// A render holds what the window plays: the same settings on the window with
// the simulated device give the same samples, and the chirp ticks on the
// audio's clock.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include "controls/numspin.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_render_support.h"
#include "tests/app/window_render.h"

using rendertest::ReadWav;
using rendertest::RenderHere;

namespace {

// Renders command lines to WAV files and checks them against the same sound made another way.
// Three tests set the window's controls by hand, play into a simulated device and compare its
// record with the file sample by sample; another compares the engine's file with one rendered
// through the window. The rest check file length, header bytes, pitch and the line told for pink
// noise. In the three played tests the controls must be set before btnStartClick, and the device's
// record is complete only once events have been run. Samples alternate left and right, so N frames
// are 2N values.
std::string PathIn(const QTemporaryDir& dir, const char* name) { return dir.filePath(QLatin1String(name)).toStdString(); }

// The first `frames` frames the simulated device recorded.
std::vector<std::int16_t> FirstFrames(const SimWaveOut& device, std::size_t frames)
{
  const auto& s = device.Played();
  // The record holds two values per frame, hence 2 * frames. A record that is too short is
  // returned whole instead of being read past its end, so callers must check the size they get.
  return std::vector<std::int16_t>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), 2 * frames)));
}

TEST(Render, SlowSweepWithMarkersEqualsTheWindowOnTheSimulatedDevice)
{
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(TfQuorvox&)> set;  // the same, done by hand on the window
  };
  // Each case states one setup twice, as options and as control changes. The two halves must be
  // kept in step by hand: an option added to one side alone shows up as differing samples.
  const Case cases[] = {
      {"speech log", {"--speed", "slow", "--markers"},
       [](TfQuorvox& f) {
         f.grpSweepSpeed->SetItemIndex(kSlow);
         f.chkOctaveMarker->setChecked(true);
       }},
      {"wide linear, independent levels, typed F1",
       {"--markers", "--speed", "slow", "--mode", "linear", "--range", "wide", "--f1", " 40", "--channels",
        "independent", "--left-level", "3", "--right-level", "20", "--db-steps", "10"},
       [](TfQuorvox& f) {
         f.grpChannels->SetItemIndex(2);
         f.gbFrequencyRange->SetItemIndex(kWide);
         f.edtF1->setText(QStringLiteral(" 40"));
         f.grpSweepMode->SetItemIndex(kLinear);
         f.grpSweepSpeed->SetItemIndex(kSlow);
         f.chkOctaveMarker->setChecked(true);
         f.tbLowPower->SetPosition(10);
         f.tkbLeftLevel->SetPosition(3);
         f.tkbRightLevel->SetPosition(20);
       }},
      {"LF downwards, reversed phase at full level, right off",
       {"--speed", "slow", "--markers", "--range", "lf", "--f1", "900", "--f2", "60", "--channels", "reverse",
        "--level", "0", "--right-off"},
       [](TfQuorvox& f) {
         f.grpChannels->SetItemIndex(1);
         f.gbFrequencyRange->SetItemIndex(kLF);
         f.edtF1->setText(QStringLiteral("900"));
         f.edtF2->setText(QStringLiteral("60"));
         f.grpSweepSpeed->SetItemIndex(kSlow);
         f.chkOctaveMarker->setChecked(true);
         // The left trackbar alone is set for --level 0. With the channels reversed the two levels
         // move together, so the right one is not touched here.
         f.tkbLeftLevel->SetPosition(0);
         f.chkRight->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    std::vector<std::string> args = {"--render", PathIn(dir, "sweep.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto rendered = RenderHere(args);
    ASSERT_EQ(rendered.code, kExitDone);
    // A plain slow sweep has nothing to tell, so a single line of notice is already a failure.
    EXPECT_TRUE(rendered.lines.empty());
    const rendertest::Wav wav = ReadWav(dir.filePath(QStringLiteral("sweep.wav")));
    ASSERT_TRUE(wav.read);

    WindowFixture w;
    TfQuorvox& f = OpenSettled(w);
    c.set(f);
    f.btnStartClick(&f);
    // Both conditions are needed: the device must have closed and the window must have left its
    // playing state, or the record could be read while the end of the sweep is still being
    // handled.
    ASSERT_TRUE(RunUntil([&] { return !w.device.IsOpen() && !w.Probe().Playing(); }));
    // A slow sweep is 180 chunks of 11025 frames, which is 1984500 frames or 45 s at 44100 Hz.
    ASSERT_EQ(w.device.PlayedFrames(), 180u * kChunkFrames);
    // Without a silent chunk the markers were not played, and the comparison below would pass
    // while testing nothing about them.
    ASSERT_FALSE(SilentChunks(w.device).empty());  // markers, and sound around them

    EXPECT_EQ(wav.Frames(), 180u * kChunkFrames);
    // Compared with == inside EXPECT_TRUE, so that a failure prints one line and not part of
    // 3969000 samples.
    EXPECT_TRUE(wav.samples == w.device.Played());
  }
}

TEST(Render, ChirpTicksOnTheAudioClock)
{
  // 3.3 s is 13.2 chunks: the file ends inside the 14th.
  QTemporaryDir dir;
  const auto rendered = RenderHere({"--render", PathIn(dir, "chirp.wav"), "--speed", "manual", "--manual-left",
                                    "90", "--chirp", "25", "--seconds", "3.3"});
  ASSERT_EQ(rendered.code, kExitDone);
  const rendertest::Wav wav = ReadWav(dir.filePath(QStringLiteral("chirp.wav")));
  ASSERT_TRUE(wav.read);
  // 3.3 x 44100 = 145530 frames. At 11025 frames a chunk, 13 chunks hold 143325, so the last 2205
  // come from the fourteenth.
  EXPECT_EQ(wav.Frames(), 145530u);

  // The window on a device that plays one buffer when told; the test ticks
  // the chirp after every fourth chunk (each second of audio), before that
  // chunk's return is handled.
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kManual);
  f.tkbLeftFrequency->SetPosition(90);
  f.nsChirp->SetValue(25);
  f.cbChirp->click();
  f.timerChirp->SetEnabled(false);  // no ticks from the wall clock
  f.btnStartClick(&f);
  // Runs what the start has posted before the first buffer is played, so that the loop begins from
  // a settled state.
  QCoreApplication::sendPostedEvents();
  // Chunks 4, 8 and 12 are followed by a tick. The order in the body matters: the tick comes
  // before the posted events, so the chirp has already moved when the return of that chunk is
  // handled. Swapped, the change would reach the sound one chunk later than in the file.
  for (int chunk = 1; chunk <= 14; ++chunk) {
    ASSERT_TRUE(w.device.PlayNext());
    if (chunk % 4 == 0)
      f.timerChirpTimer(&f);
    QCoreApplication::sendPostedEvents();
  }
  // Three ticks of 25 each give 75. Any other sum means that a tick was lost or that the wall
  // clock added one.
  EXPECT_DOUBLE_EQ(w.EngineState().FChirpCum, 75.0);
  // Fourteen whole chunks are 154350 frames, more than the file holds, so the record is cut to the
  // file's 145530 before the sizes are compared.
  const std::vector<std::int16_t> expected = FirstFrames(w.device, 145530);
  ASSERT_EQ(expected.size(), wav.samples.size());
  // Where the first difference lies says which tick came at the wrong time.
  std::size_t first_difference = expected.size();
  // The size stands for "no difference", and the loop ends as soon as the index drops below it. An
  // index of 88200, for example, is reported as frame 44100 in chunk 88200 / 2 / 11025 + 1 = 5.
  for (std::size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i)
    if (expected[i] != wav.samples[i])
      first_difference = i;
  EXPECT_EQ(first_difference, expected.size()) << "first differing frame " << first_difference / 2 << ", chunk "
                                               << first_difference / 2 / kChunkFrames + 1;
}

// The program renders through the engine and the window's controls as a
// model of their own; the real window, set up the same way and playing into
// the same file device, must give the same bytes, whatever the settings.
TEST(Render, TheEngineRendersWhatTheWindowPlays)
{
  // The lengths fall on and off chunk borders: 2.5 s is exactly 10 chunks, 4.01 s is 16.04. The
  // 2.5 s of white noise also run past the 57330-frame loop, while the 1 s of pink ends inside it.
  const std::vector<std::vector<std::string>> cases = {
      {"--seconds", "2"},
      {"--speed", "fast-stepped", "--range", "hf", "--mode", "linear", "--seconds", "3"},
      {"--speed", "slow", "--markers", "--range", "wide", "--db-steps", "7", "--level", "3"},
      {"--speed", "slow", "--range", "lf", "--f1", "900", "--f2", "60", "--channels", "reverse", "--seconds", "9"},
      {"--speed", "no-sweep", "--f1", "997", "--channels", "independent", "--left-level", "0", "--right-level",
       "26", "--right-off", "--seconds", "1.7"},
      {"--speed", "white", "--seed", "11", "--left-off", "--seconds", "2.5"},
      {"--speed", "pink", "--seed", "3", "--db-steps", "30", "--seconds", "1"},
      {"--speed", "manual", "--manual-left", "90", "--chirp", "-3.5", "--seconds", "5.2"},
      {"--speed", "manual", "--unlock", "--manual-left", "17", "--manual-right", "150", "--range", "wide",
       "--mode", "linear", "--channels", "independent", "--left-level", "4", "--right-level", "9", "--chirp",
       "40", "--seconds", "4.01"},
      {"--speed", "manual", "--manual-right", "1", "--f1", "abc", "--seconds", "1.3"},
      {"--speed", "slow", "--f1", "20000", "--f2", "22050", "--mode", "linear", "--seconds", "2"},
      {"--speed", "slow", "--f1", "0"},  // refused by the log sweep
  };
  for (const std::vector<std::string>& settings : cases) {
    std::string name;
    for (const std::string& a : settings)
      name += a + " ";
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    std::vector<std::string> engine_args = {"--render", PathIn(dir, "engine.wav")};
    engine_args.insert(engine_args.end(), settings.begin(), settings.end());
    // The options are parsed once and both renders start from the same result, so a difference
    // found later cannot come from the parsing.
    const Command command = ReadCommandLine(engine_args);
    ASSERT_EQ(command.action, Action::render) << command.error;
    // A copy in which the path alone is changed; with a shared path the second render would
    // overwrite the first and the file would be compared with itself.
    RenderSettings through_window = command.render;
    through_window.path = PathIn(dir, "window.wav");

    std::vector<std::string> engine_lines, window_lines;
    const RenderEnd engine_code = Render(command.render, {[&](const std::string& l) { engine_lines.push_back(l); }});
    const RenderEnd window_code =
        RenderThroughTheWindow(through_window, {[&](const std::string& l) { window_lines.push_back(l); }});
    EXPECT_EQ(engine_code, window_code);
    // Notices must match in wording and order too, which counts for settings that are told about,
    // such as pink noise.
    EXPECT_EQ(engine_lines, window_lines);
    QFile engine(dir.filePath(QStringLiteral("engine.wav")));
    QFile window(dir.filePath(QStringLiteral("window.wav")));
    // A refused setting has to leave both files missing. One file without the other is a failure,
    // not a reason to skip.
    ASSERT_EQ(engine.exists(), window.exists());
    // Reached with both files missing, as for F1 at 0 Hz in a logarithmic sweep: the codes and
    // lines have been compared and there are no bytes left to check.
    if (!engine.exists())
      continue;
    ASSERT_TRUE(engine.open(QIODevice::ReadOnly) && window.open(QIODevice::ReadOnly));
    const QByteArray a = engine.readAll();
    const QByteArray b = window.readAll();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
  }
}

TEST(Render, SeededNoiseLoopsAndIsCutAtTheLength)
{
  // 2 s = 88200 frames: one whole 57330-frame pass of the loop, then part of the next.
  QTemporaryDir dir;
  const auto rendered = RenderHere({"--render", PathIn(dir, "noise.wav"), "--speed", "white", "--seed", "7",
                                    "--channels", "reverse", "--level", "6", "--seconds", "2"});
  ASSERT_EQ(rendered.code, kExitDone);
  const rendertest::Wav wav = ReadWav(dir.filePath(QStringLiteral("noise.wav")));
  ASSERT_TRUE(wav.read);
  ASSERT_EQ(wav.Frames(), 88200u);

  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.grpChannels->SetItemIndex(1);
  f.grpSweepSpeed->SetItemIndex(kWhite);
  f.tkbLeftLevel->SetPosition(6);
  // The window's noise gets the seed given by --seed 7, and gets it before the start; with another
  // seed the two streams would have nothing in common.
  f.SeedNoise(7);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.PlayedFrames() >= 57330; }));
  const std::vector<std::int16_t>& pass = w.device.Played();
  // The modulo below is right only if the record is exactly one pass, 114660 values. If the device
  // had gone further, the wrap would fall in the wrong place.
  ASSERT_EQ(pass.size(), 2u * 57330);
  std::size_t differing = 0;
  // Past the end of the pass the index starts again at 0: value 114660 of the file is held against
  // value 0 of the pass. The file's 88200 frames thus cover one pass and 30870 frames of the next.
  for (std::size_t i = 0; i < wav.samples.size(); ++i)
    differing += wav.samples[i] != pass[i % pass.size()];
  EXPECT_EQ(differing, 0u);
  // Noise plays until it is stopped, so a second click on the same button ends it before the
  // fixture goes away.
  f.btnStartClick(&f);
}

TEST(Render, PinkNoiseSaysSoOnOneLineAndGoesOn)
{
  QTemporaryDir dir;
  const auto rendered = RenderHere({"--render", PathIn(dir, "pink.wav"), "--speed", "pink", "--seconds", "0.5"});
  EXPECT_EQ(rendered.code, kExitDone);
  // The whole list is compared, so a second notice or a repeated one fails as well.
  EXPECT_EQ(rendered.lines, std::vector<std::string>{"Pink not supported in this release (using White)..."});
  EXPECT_EQ(ReadWav(dir.filePath(QStringLiteral("pink.wav"))).Frames(), 22050u);
}

TEST(Render, LengthAndHeader)
{
  struct Case {
    const char* speed;
    const char* seconds;
    std::uint32_t frames;  // round(S x 44100)
  };
  // The odd lengths pin the rounding: 1.00001 s is 44100.44 frames and becomes 44100, while
  // 0.0000114 s is 0.503 of a frame and becomes 1, not an empty file.
  const Case cases[] = {{"no-sweep", "0.25", 11025}, {"no-sweep", "1.00001", 44100}, {"no-sweep", "0.0000114", 1},
                        {"no-sweep", "3.3", 145530}, {"fast-stepped", "7", 308700}, {"slow", "10.1", 445410}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.speed) + " " + c.seconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(RenderHere({"--render", path.toStdString(), "--speed", c.speed, "--seconds", c.seconds}).code,
              kExitDone);

    // The canonical 44-byte header, field by field, little-endian.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A frame takes 4 bytes, two channels of 16 bits, so the one-frame case is a file of 48 bytes.
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), 44 + 4u * c.frames);
    const auto u32 = [&](int at) {
      std::uint32_t v = 0;
      // Starts at the highest byte and shifts down to the lowest. The cast in the body keeps a
      // byte of 0x80 or more from being sign-extended where char is signed.
      for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
      return v;
    };
    // Reads four bytes and keeps the lower two. That stays in bounds because the last field read
    // this way, at 34, still has header bytes after it.
    const auto u16 = [&](int at) { return static_cast<std::uint16_t>(u32(at) & 0xFFFF); };
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("RIFF"));
    // RIFF counts what follows its first 8 bytes: 44 - 8 = 36 bytes of header plus the samples.
    EXPECT_EQ(u32(4), 36 + 4 * c.frames);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 176400u);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(u32(40), 4 * c.frames);

    // Opened again through libsndfile, so the header is also judged by a reader that knows nothing
    // of the offsets above.
    const rendertest::Wav wav = ReadWav(path);
    ASSERT_TRUE(wav.read);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.Frames(), c.frames);
    // The finished file must be the only entry, so a temporary file left beside it fails the case.
    EXPECT_EQ(rendertest::Entries(dir.path()).join(QLatin1Char(' ')).toStdString(), "tone.wav");
  }
}

}  // namespace

TEST(Render, ASteadyToneSoundsAtTheFrequencyItsControlsSet)
{
  // Each channel's rising zero crossings in one second are its frequency,
  // give or take the one the second's edges cut.
  const struct {
    std::vector<std::string> settings;
    int left_hz, right_hz;
  } cases[] = {
      {{"--speed", "manual"}, 300, 300},  // both trackbars at the bottom: F1
      {{"--speed", "manual", "--manual-left", "1"}, 3000, 3000},  // the top, locked: F2 on both
      {{"--speed", "manual", "--unlock", "--manual-right", "1"}, 300, 3000},
      {{"--speed", "no-sweep", "--f1", "997"}, 997, 997},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    std::vector<std::string> args{"--render", PathIn(dir, "tone.wav"), "--seconds", "1"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    // The last argument differs from case to case, which is enough to tell them apart in a
    // failure.
    SCOPED_TRACE(args.back());
    ASSERT_EQ(RenderHere(args).code, kExitDone);
    const rendertest::Wav wav = ReadWav(dir.filePath(QStringLiteral("tone.wav")));
    ASSERT_EQ(wav.Frames(), 44100u);
    for (int channel : {0, 1}) {
      // Counts steps from below zero to zero or above. The loop starts at frame 1 because each
      // step needs the frame before it, so a tone that starts by rising from zero may count 299
      // for 300 Hz.
      int rising = 0;
      for (std::size_t i = 1; i < wav.Frames(); ++i)
        rising += wav.samples[2 * (i - 1) + channel] < 0 && wav.samples[2 * i + channel] >= 0;
      EXPECT_NEAR(rising, channel == 0 ? c.left_hz : c.right_hz, 1) << "channel " << channel;
    }
  }
}
